#include "errors/termination.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "app/end_steps.hpp"
#include "errors/program_end.hpp"
#include "support/scripted_keyboard.hpp"

namespace morvane {
namespace {

// The signal comes from another process, as kill(1) sends it: the signals that also mean a fault
// are taken as a request to end only when someone else sent them.
void sendFromAnotherProcess(int signal) {
    const pid_t self = ::getpid();
    const pid_t sender = ::fork();
    if (sender == 0) {
        ::kill(self, signal);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(sender, &status, 0) < 0 && errno == EINTR) {
    }
}

bool inEndingSignals(int signal) {
    const auto all = endingSignals();
    return std::find(all.begin(), all.end(), signal) != all.end();
}

// Whether the system's default action for the signal ends a process: tried on a child of its own,
// so that the table below is checked against the system and not against itself.
bool endsByDefault(int signal) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::prctl(PR_SET_DUMPABLE, 0);
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(signal);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// Every signal that would end the process unasked is taken, except those that cannot be caught,
// the two that start-up ignores so that a failed write is reported as one, and the two faults
// that the fatal traps own.
TEST(Termination, EverySignalThatWouldEndTheProcessIsTaken) {
    std::vector<int> candidates;
    for (int signal = 1; signal < 32; ++signal) candidates.push_back(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) candidates.push_back(signal);
    for (int signal : candidates) {
        const bool leftAlone = signal == SIGKILL || signal == SIGPIPE || signal == SIGXFSZ ||
                               signal == SIGSEGV || signal == SIGFPE;
        EXPECT_EQ(inEndingSignals(signal), endsByDefault(signal) && !leftAlone)
            << signal << " (" << strsignal(signal) << ")";
    }
    EXPECT_TRUE(inEndingSignals(SIGUSR1));
    EXPECT_TRUE(inEndingSignals(SIGALRM));
}

// Each case runs in a child of its own: the handlers and the received signal are process-wide.
TEST(Termination, SignalFromOutsideEndsAtTheNextCheckWithItsNumber) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : endingSignals()) {
        EXPECT_EXIT(
            {
                // The test runner starts its children with SIGPROF ignored; the program is not.
                std::signal(signal, SIG_DFL);
                installTerminationHandlers();
                checkTermination();  // nothing yet
                sendFromAnotherProcess(signal);
                try {
                    checkTermination();
                } catch (const ProgramEnd& end) {
                    std::_Exit(end.way() == ProgramEnd::Way::Signal && end.code() == signal ? 0
                                                                                            : 1);
                }
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(0), "")
            << signal << " (" << strsignal(signal) << ")";
    }
}

// The program raising a signal itself is not a request from outside: for the signals that are
// not faults it still is one (a test, or a library, may raise SIGTERM), for abort() it is not.
TEST(Termination, SignalRaisedByTheProgramItselfEndsOnlyWhenItIsNoFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM}) {
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_DFL);  // as when started without nohup
                installTerminationHandlers();
                std::raise(signal);
                std::_Exit(terminationSignal() == signal ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << signal;
    }
    EXPECT_EXIT(
        {
            installTerminationHandlers();
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

siginfo_t delivery(int code, pid_t sender) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_code = code;
    info.si_pid = sender;
    return info;
}

TEST(Termination, SentOnlyWhenAnotherProcessSentIt) {
    constexpr pid_t self = 4242;
    struct Case {
        const char* what;
        int code;
        pid_t sender;
        bool sent;
    };
    const Case cases[] = {
        {"kill from another process", SI_USER, 17, true},
        {"sigqueue from another process", SI_QUEUE, 17, true},
        {"tgkill from another process", SI_TKILL, 17, true},
        {"kill from a parent pid namespace", SI_USER, 0, true},
        {"abort() or raise() of the program", SI_TKILL, self, false},
        {"kill of the program by itself", SI_USER, self, false},
        {"bad bus address", BUS_ADRERR, 0, false},
        {"illegal opcode", ILL_ILLOPN, 0, false},
        {"breakpoint", TRAP_BRKPT, 0, false},
        {"int3 trap", SI_KERNEL, 0, false},
        {"refused system call", 1 /* SYS_SECCOMP */, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sentByAnotherProcess(delivery(c.code, c.sender), self), c.sent) << c.what;
}

TEST(Termination, OnlyTheFaultSignalsAlsoMeanAFault) {
    for (int signal : endingSignals()) {
        const bool fault = signal == SIGBUS || signal == SIGILL || signal == SIGABRT ||
                           signal == SIGSYS || signal == SIGTRAP;
        EXPECT_EQ(alsoMeansAFault(signal), fault) << signal;
    }
}

TEST(Termination, SignalIgnoredAtStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGHUP, SIGUSR1, SIGBUS, SIGABRT}) {
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_IGN);
                installTerminationHandlers();
                sendFromAnotherProcess(signal);
                checkTermination();
                std::_Exit(terminationSignal() == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << signal;
    }
}

// A SIGTERM during the key-wait pause ends the wait before it begins: no key is awaited.
TEST(Termination, SignalDuringTheKeyWaitPauseEndsWithoutWaiting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Quiet final : ReportOutput {
                void writeByte(std::uint8_t) noexcept override {}
            } output;
            struct SignalInPause final : EndServices {
                void closeSlot(int) override {}
                void shutdownTones() noexcept override {}
                void beforeReport() noexcept override {}
                void keyWaitPause() noexcept override { std::raise(SIGTERM); }
                void endScreen() noexcept override {}
                void restoreTerminal() noexcept override {}
            } services;
            testing::ScriptedKeyboard keys;
            keys.typeLater("x");
            ProgramState state;
            state.inputIsConsole = state.outputIsConsole = true;
            installTerminationHandlers();
            const int status =
                EndSteps(state, services, keys, output).finish({ProgramEnd::Way::Error, 76, {}});
            std::_Exit(status == 128 + SIGTERM && keys.waits == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane

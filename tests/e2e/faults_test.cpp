// Ends that hold when the machine misbehaves: input that never ends, system calls that fail,
// and a terminal that does not take what it is sent.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/strace_faults.hpp"

namespace morvane::e2e {
namespace {

// A count of the process's reading as the system keeps it in /proc/PID/io: "rchar:" the bytes
// read so far, "syscr:" the read calls made.
long readCount(pid_t pid, const std::string& which) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = 0;
    while (io >> name >> value) {
        if (name == which) return value;
    }
    return -1;
}

long bytesRead(pid_t pid) { return readCount(pid, "rchar:"); }

struct EndlessInput {
    const char* name;
    enum class Source { Zeros, Yes, ZerosWithoutTerminal } source;
    int signal;
};
void PrintTo(const EndlessInput& c, std::ostream* out) { *out << c.name; }

Launch launchReading(EndlessInput::Source source) {
    Launch launch = morvane();
    switch (source) {
        case EndlessInput::Source::Zeros: launch.standardInputFile = "/dev/zero"; break;
        case EndlessInput::Source::ZerosWithoutTerminal:
            // A session of its own has no controlling terminal: the screen lives in memory only.
            launch.standardInputFile = "/dev/zero";
            launch.wrapper = {"/usr/bin/setsid", "-w"};
            break;
        case EndlessInput::Source::Yes:
            launch.arguments = {"-c", "exec \"$0\" < <(exec yes)", launch.program};
            launch.program = "/bin/bash";
            break;
    }
    return launch;
}

class EndlessRedirectedInput : public ::testing::TestWithParam<EndlessInput> {};

// Every byte is a key that the editor takes or beeps at, so no read is ever interrupted or
// waits; the signal must be noticed all the same.
TEST_P(EndlessRedirectedInput, EndsAtASignalWithItsNumber) {
    const EndlessInput& c = GetParam();
    TerminalSession term(launchReading(c.source));
    pid_t program = -1;
    ASSERT_TRUE(term.waitFor([&] { return (program = term.programPid()) > 0; }));
    // Well into its input: the handlers are in place and the keys are being read.
    ASSERT_TRUE(term.waitFor([&] { return bytesRead(program) > 100000; })) << term.dump();
    term.sendSignal(c.signal);
    EXPECT_EQ(finalStatus(term), 128 + c.signal) << term.dump();
    EXPECT_TRUE(rowsShowing(term, " in module MORVANE ").empty()) << term.dump();
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sources, EndlessRedirectedInput,
    ::testing::Values(
        EndlessInput{"zeros_terminate", EndlessInput::Source::Zeros, SIGTERM},
        EndlessInput{"zeros_hang_up", EndlessInput::Source::Zeros, SIGHUP},
        EndlessInput{"zeros_interrupt", EndlessInput::Source::Zeros, SIGINT},
        EndlessInput{"zeros_without_terminal_terminate",
                     EndlessInput::Source::ZerosWithoutTerminal, SIGTERM},
        EndlessInput{"yes_terminate", EndlessInput::Source::Yes, SIGTERM},
        EndlessInput{"yes_interrupt", EndlessInput::Source::Yes, SIGINT}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// Whether the program's main thread sleeps in a read of standard input, waiting for its next byte.
bool waitsForStandardInput(pid_t pid) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, descriptor;
    syscall >> number >> descriptor;
    return number == "0" && descriptor == "0x0";
}

struct SlowPipe {
    const char* name;
    std::string later;  // written once the key flush waits for the pipe, before it is closed
    bool terminate;     // SIGTERM while the flush waits, instead of closing the pipe
};
void PrintTo(const SlowPipe& c, std::ostream* out) { *out << c.name; }

class KeyFlushOnAPipe : public ::testing::TestWithParam<SlowPipe> {};

// The key flush after the continue prompt reads a pipe to its end, waiting for each byte: answers
// that come after a pause are thrown away as answers written at once would be, and the program
// ends at the title when the pipe closes. The outcome never depends on the writer's pace.
TEST_P(KeyFlushOnAPipe, ReadsToTheEndAndEndsAtTheTitle) {
    const SlowPipe& c = GetParam();
    Launch launch = morvane();
    launch.standardInputPipe = true;
    TerminalSession term(launch);
    term.writeStandardInput("\r");
    pid_t program = -1;
    ASSERT_TRUE(term.waitFor([&] { return (program = term.programPid()) > 0; }));
    ASSERT_TRUE(term.waitFor([&] { return waitsForStandardInput(program); })) << term.dump();
    // While the pipe is silent the title stays, and no question is asked.
    EXPECT_EQ(term.text(6, 29, 21), "--==**( MORVANE )**==") << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::documentPrompt).empty()) << term.dump();
    if (!c.later.empty()) {
        // Redirected input is read a byte a call: the flush has taken every byte written later
        // once it has made that many more reads and waits again.
        const long readsBefore = readCount(program, "syscr:");
        term.writeStandardInput(c.later);
        ASSERT_TRUE(term.waitFor([&] {
            return readCount(program, "syscr:") >=
                       readsBefore + static_cast<long>(c.later.size()) &&
                   waitsForStandardInput(program);
        })) << term.dump();
        EXPECT_TRUE(rowsShowing(term, shown::documentPrompt).empty()) << term.dump();
    }
    if (c.terminate) {
        term.sendSignal(SIGTERM);
        EXPECT_EQ(finalStatus(term), 143) << term.dump();
    } else {
        term.closeStandardInput();
        EXPECT_EQ(finalStatus(term), 0) << term.dump();
    }
    EXPECT_TRUE(rowsShowing(term, " in module MORVANE ").empty()) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::documentPrompt).empty()) << term.dump();
    EXPECT_EQ(term.text(6, 29, 21), "--==**( MORVANE )**==") << term.dump();
    for (const char* name : {"doc", "ODD", "EVEN"})
        EXPECT_FALSE(term.readFile(name).has_value()) << name << " was made";
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pipes, KeyFlushOnAPipe,
    ::testing::Values(SlowPipe{"answers_after_a_pause", "doc\rodd\reven\r", false},
                      SlowPipe{"silent_then_closed", "", false},
                      SlowPipe{"silent_then_terminated", "", true}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// The calls of one system call that the program's main thread made, in order, as strace wrote
// them down with -o (every line begins with the thread's id; the first line is the main thread's).
std::vector<std::string> callsOfMainThread(const std::string& trace, const std::string& call) {
    std::istringstream lines(trace);
    std::string line;
    std::string mainThread;
    std::vector<std::string> calls;
    while (std::getline(lines, line)) {
        const std::string thread = line.substr(0, line.find(' '));
        if (mainThread.empty()) mainThread = thread;
        if (thread == mainThread && line.find(" " + call + "(") != std::string::npos)
            calls.push_back(line);
    }
    return calls;
}

// NONE at the document prompt: the shortest run that ends normally after the terminal was set.
void endAtOnce(TerminalSession& term) {
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("NONE\r");
    ASSERT_EQ(finalStatus(term), 0) << term.dump();
}

struct FailedRestore {
    const char* name;
    const char* error;
};
void PrintTo(const FailedRestore& c, std::ostream* out) { *out << c.name; }

class FinalRestore : public ::testing::TestWithParam<FailedRestore> {};

// The last draining set of the terminal's modes (TCSETSW) is the one that gives them back; a
// first run finds out which ioctl call that is, a second one makes it fail.
TEST_P(FinalRestore, GivesTheModesBackWhenTheDrainingSetFails) {
    MORVANE_NEEDS_STRACE();
    int restoreCall = 0;
    {
        Launch launch = morvane();
        launch.wrapper = straceWrapper({"-e", "trace=ioctl"}, "{dir}/calls");
        TerminalSession term(launch);
        endAtOnce(term);
        const auto calls = callsOfMainThread(term.readFile("calls").value_or(""), "ioctl");
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].find("TCSETSW") != std::string::npos)
                restoreCall = static_cast<int>(i) + 1;
        }
        ASSERT_GT(restoreCall, 0) << "no draining set was traced";
    }
    Launch launch = morvane();
    launch.wrapper = straceWrapper({"-e", "trace=ioctl", "-e",
                                    std::string("inject=ioctl:error=") + GetParam().error +
                                        ":when=" + std::to_string(restoreCall)});
    TerminalSession term(launch);
    endAtOnce(term);
    expectTerminalPutBack(term);
}

INSTANTIATE_TEST_SUITE_P(Errors, FinalRestore,
                         ::testing::Values(FailedRestore{"interrupted", "EINTR"},
                                           FailedRestore{"failed", "EIO"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct FailedWrite {
    const char* name;
    const char* error;
};
void PrintTo(const FailedWrite& c, std::ostream* out) { *out << c.name; }

class LostFrame : public ::testing::TestWithParam<FailedWrite> {};

// The first frame (the black screen the opening tune plays on) is lost: the title screen that
// follows must still stand whole, black all round, not only the cells that differ from black.
TEST_P(LostFrame, TheNextFrameDrawsTheWholeScreen) {
    MORVANE_NEEDS_STRACE();
    constexpr int kFirstFrame = 2;  // the first write sets the terminal up
    {
        Launch launch = morvane();
        launch.wrapper = straceWrapper({"-e", "trace=write"}, "{dir}/calls");
        TerminalSession term(launch);
        ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
        const auto calls = callsOfMainThread(term.readFile("calls").value_or(""), "write");
        ASSERT_GE(calls.size(), 2u);
        ASSERT_NE(calls[kFirstFrame - 1].find("[2J"), std::string::npos)
            << "not the first frame: " << calls[kFirstFrame - 1];
    }
    Launch launch = morvane();
    launch.wrapper = straceWrapper({"-e", "trace=write", "-e",
                                    std::string("inject=write:error=") + GetParam().error +
                                        ":when=" + std::to_string(kFirstFrame)});
    TerminalSession term(launch);
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    EXPECT_TRUE(rowsHaveBackground(term, 1, 1, 0)) << term.dump();
    EXPECT_TRUE(rowsHaveBackground(term, 24, 25, 0)) << term.dump();
    EXPECT_TRUE(showsRun(term, 6, 23, "      --==**( MORVANE )**==--     ", 15, 4)) << term.dump();
    EXPECT_TRUE(showsRun(term, 23, 26, shown::continuePrompt, 1, 7)) << term.dump();
}

INSTANTIATE_TEST_SUITE_P(Errors, LostFrame,
                         ::testing::Values(FailedWrite{"device_error", "EIO"},
                                           FailedWrite{"not_ready", "EAGAIN"}),
                         [](const auto& p) { return std::string(p.param.name); });

class LostFarewell : public ::testing::TestWithParam<FailedWrite> {};

// The write of the farewell screen fails. No frame comes after it to draw everything anew, so it
// is sent again in full: the farewell stands whole on the terminal once the program has ended.
TEST_P(LostFarewell, IsSentAgainInFull) {
    MORVANE_NEEDS_STRACE();
    const auto launchSplit = [](const std::vector<std::string>& straceOptions) {
        Launch launch = morvane();
        launch.files["doc"] = "one\ftwo\fthree";
        std::vector<std::string> options = {"-s", "65536", "-e", "trace=write"};
        options.insert(options.end(), straceOptions.begin(), straceOptions.end());
        launch.wrapper = straceWrapper(options, "{dir}/calls");
        return launch;
    };
    // The frame's place among the main thread's writes is found in a run without a failure; a
    // run whose writes fall differently is tried again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::size_t farewell = 0;
        {
            TerminalSession term(launchSplit({}));
            ASSERT_TRUE(answerQuestions(term, "doc", "odd", "even")) << term.dump();
            ASSERT_EQ(finalStatus(term), 0) << term.dump();
            const auto calls = callsOfMainThread(term.readFile("calls").value_or(""), "write");
            for (std::size_t i = 0; i < calls.size() && farewell == 0; ++i)
                if (calls[i].find("Thanks for using ") != std::string::npos) farewell = i + 1;
            ASSERT_GT(farewell, 0u) << "no write drew the farewell screen";
        }
        TerminalSession term(
            launchSplit({"-e", std::string("inject=write:error=") + GetParam().error +
                                   ":when=" + std::to_string(farewell)}));
        ASSERT_TRUE(answerQuestions(term, "doc", "odd", "even")) << term.dump();
        ASSERT_EQ(finalStatus(term), 0) << term.dump();
        const auto calls = callsOfMainThread(term.readFile("calls").value_or(""), "write");
        ASSERT_GE(calls.size(), farewell);
        if (calls[farewell - 1].find("Thanks for using ") == std::string::npos) continue;
        ASSERT_NE(calls[farewell - 1].find("(INJECTED)"), std::string::npos) << calls[farewell - 1];
        EXPECT_TRUE(showsRun(term, 1, 10, "Thanks for using ", 12, 0)) << term.dump();
        EXPECT_TRUE(showsRun(term, 1, 27, " -=*(MORVANE)*=- ", 11, 0)) << term.dump();
        EXPECT_TRUE(rowsShowing(term, "Now writing page #").empty()) << term.dump();
        EXPECT_EQ(term.readFile("ODD"), "one\fthree");
        EXPECT_EQ(term.readFile("EVEN"), "two\f");
        expectTerminalPutBack(term);
        return;
    }
    FAIL() << "the failure never met the farewell frame in three tries";
}

INSTANTIATE_TEST_SUITE_P(Errors, LostFarewell,
                         ::testing::Values(FailedWrite{"device_error", "EIO"},
                                           FailedWrite{"no_space", "ENOSPC"},
                                           FailedWrite{"too_large", "EFBIG"},
                                           FailedWrite{"quota", "EDQUOT"},
                                           FailedWrite{"no_memory", "ENOMEM"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct InterruptedOpen {
    const char* name;
    bool commandLine;  // the document named as an argument, else answered at the prompt
    bool withSignal;   // SIGTERM arrives with the interruption, else only the open is interrupted
};
void PrintTo(const InterruptedOpen& c, std::ostream* out) { *out << c.name; }

class SlowOpen : public ::testing::TestWithParam<InterruptedOpen> {};

// The document's open is interrupted, as a slow open (a network file system, a device) is by a
// signal. An interruption alone is tried again and the split goes on; a terminating signal ends
// the program as the signal, with its status, not as a failure to open.
TEST_P(SlowOpen, IsTriedAgainOrEndsAsTheSignal) {
    MORVANE_NEEDS_STRACE();
    const InterruptedOpen& c = GetParam();
    Launch launch = morvane();
    launch.files["doc"] = "one\ftwo\f";
    if (c.commandLine) launch.arguments = {"doc", "odd", "even"};
    launch.wrapper = straceWrapper({"-P", "doc", "-e", "trace=openat", "-e",
                                    std::string("inject=openat:error=EINTR") +
                                        (c.withSignal ? ":signal=SIGTERM" : "") + ":when=1"});
    TerminalSession term(launch);
    if (!c.commandLine) {
        ASSERT_TRUE(answerQuestions(term, "doc", "odd", "even")) << term.dump();
    }
    EXPECT_EQ(finalStatus(term), c.withSignal ? 128 + SIGTERM : 0) << term.dump();
    EXPECT_TRUE(rowsShowing(term, "access error").empty()) << term.dump();
    EXPECT_TRUE(rowsShowing(term, " in module MORVANE ").empty()) << term.dump();
    const std::string odd = c.commandLine ? "odd" : "ODD";
    if (c.withSignal) {
        EXPECT_FALSE(term.readFile(odd).has_value()) << "an output was made";
    } else {
        EXPECT_EQ(term.readFile(odd), "one\f");
        if (c.commandLine) {
            EXPECT_FALSE(rowsShowing(term, "doc: 2 pages, 1 to odd, 1 to even").empty())
                << term.dump();
        } else {
            EXPECT_TRUE(showsRun(term, 1, 10, "Thanks for using ", 12, 0)) << term.dump();
        }
    }
    expectTerminalPutBack(term);
}

INSTANTIATE_TEST_SUITE_P(Documents, SlowOpen,
                         ::testing::Values(InterruptedOpen{"prompted_interrupted", false, false},
                                           InterruptedOpen{"prompted_terminated", false, true},
                                           InterruptedOpen{"argument_interrupted", true, false},
                                           InterruptedOpen{"argument_terminated", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// On the command line an output whose identity cannot be had (its fstat fails) is not written:
// whether it is the document cannot be told, so the command ends with an error before any write,
// and the document, here the output's other name, stays whole.
TEST(CommandLineIdentity, AnOutputThatCannotBeToldApartIsNotWritten) {
    MORVANE_NEEDS_STRACE();
    const std::string document = "one\ftwo\fthree";
    Launch launch = morvane();
    launch.files["doc"] = document;
    // The hard link is made first: strace finds the files its -P names when it starts.
    launch.arguments = {"-c",
                        "ln doc link && exec \"$0\" -f -qq -o /dev/null -P link -e "
                        "trace=fstat,newfstatat -e inject=fstat,newfstatat:error=EIO \"$1\" "
                        "--reverse-even doc link other",
                        std::string(kStrace), launch.program};
    launch.program = "/bin/sh";
    TerminalSession term(launch);
    EXPECT_EQ(finalStatus(term), 1) << term.dump();
    EXPECT_FALSE(rowsShowing(term, "morvane: link: Device I/O error").empty()) << term.dump();
    EXPECT_EQ(term.readFile("doc"), document);
    EXPECT_FALSE(term.readFile("other").has_value()) << "an output was made";
}

struct NoThread {
    const char* name;
    bool withStrace;
    std::vector<std::string> wrapper;
};

// The address space the program needs just to be loaded, its libraries with it: the smallest
// `ulimit -v` under which `morvane --version` runs, to a quarter of a MiB.
long addressSpaceToLoad() {
    const auto starts = [](long bytes) {
        const std::string command = "/usr/bin/prlimit --as=" + std::to_string(bytes) + " " +
                                    MORVANE_BINARY + " --version >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    };
    long refused = 1L << 20;
    long runs = 1L << 30;
    while (runs - refused > (1L << 18)) {
        const long middle = refused + (runs - refused) / 2;
        (starts(middle) ? runs : refused) = middle;
    }
    return runs;
}

// Room for the program and its first screens, not for the 8 MiB stack of a thread.
std::vector<std::string> noRoomForAStack() {
    static const long room = addressSpaceToLoad() + (4L << 20);
    return {"/usr/bin/prlimit", "--stack=8388608", "--as=" + std::to_string(room)};
}
void PrintTo(const NoThread& c, std::ostream* out) { *out << c.name; }

class ToneThreadRefused : public ::testing::TestWithParam<NoThread> {};

// The tone player's thread cannot be made: the system refuses every new thread, or the address
// space has no room for its stack. That is want of memory, reported in full
// at the start, with the key-wait prompt and the terminal put back.
TEST_P(ToneThreadRefused, IsReportedAsOutOfMemory) {
    const NoThread& c = GetParam();
    if (c.withStrace) MORVANE_NEEDS_STRACE();
    Launch launch = morvane();
    launch.wrapper = c.wrapper.empty() ? noRoomForAStack() : c.wrapper;
    TerminalSession term(launch);
    ASSERT_TRUE(term.waitFor([&] { return !rowsShowing(term, shown::keyWait).empty(); }))
        << term.dump();
    const auto reports = rowsShowing(term, shown::reportMiddle);
    ASSERT_EQ(reports.size(), 1u) << term.dump();
    EXPECT_TRUE(showsReport(term, reports[0], "Out of memory")) << term.dump();
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Refusals, ToneThreadRefused,
    ::testing::Values(
        NoThread{"no_new_thread", true,
                 straceWrapper({"-e", "trace=clone,clone3", "-e",
                                "inject=clone,clone3:error=EAGAIN"})},
        NoThread{"no_room_for_its_stack", false, {}}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
}  // namespace morvane::e2e

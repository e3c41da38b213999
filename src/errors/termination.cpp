#include "errors/termination.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "errors/program_end.hpp"

namespace morvane {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;
volatile FaultEnd faultEnd = nullptr;
volatile TerminationWake terminationWake = nullptr;
// Signals of the fault kind that were ignored at start: sent ones stay ignored, faults still end.
volatile std::uint64_t ignoredAtStart = 0;

constexpr std::array kFaultSignals{SIGBUS, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

std::uint64_t bitOf(int signal) { return std::uint64_t{1} << (signal - 1); }

struct SignalList {
    std::array<int, 64> signals{};
    std::size_t count = 0;
    void add(int signal) { signals[count++] = signal; }
};

SignalList makeEndingSignals() {
    SignalList list;
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                       SIGPROF, SIGIO, SIGPWR, SIGXCPU, SIGSTKFLT})
        list.add(signal);
    for (int signal : kFaultSignals) list.add(signal);
    // Nobody in this program uses the real-time signals, so each one is a request to end.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) list.add(signal);
    return list;
}

// A fault cannot be carried on from: the terminal is put back and the system ends the process
// as it would have. The signal raised here is blocked until the handler returns and then meets
// the default action (a kernel-raised fault would otherwise meet it again at its instruction).
void endOnFault(int signal) {
    if (FaultEnd end = faultEnd; end != nullptr) end();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
}

extern "C" void recordTermination(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (alsoMeansAFault(signal) && !sentByAnotherProcess(*info, ::getpid())) {
        endOnFault(signal);
    } else if ((ignoredAtStart & bitOf(signal)) == 0 && receivedSignal == 0) {
        receivedSignal = signal;
        if (TerminationWake wake = terminationWake; wake != nullptr) wake();
    }
    errno = savedErrno;
}

}  // namespace

std::span<const int> endingSignals() {
    static const SignalList list = makeEndingSignals();
    return std::span(list.signals.data(), list.count);
}

bool alsoMeansAFault(int signal) noexcept {
    for (int fault : kFaultSignals)
        if (fault == signal) return true;
    return false;
}

bool sentByAnotherProcess(const siginfo_t& info, pid_t self) noexcept {
    const bool sent =
        info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL;
    return sent && info.si_pid != self;
}

void installTerminationHandlers() {
    struct sigaction action {};
    action.sa_sigaction = recordTermination;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait returns EINTR and notices the signal.
    action.sa_flags = SA_SIGINFO;
    ignoredAtStart = 0;
    for (int signal : endingSignals()) {
        // A signal ignored when we were started (nohup, a background job's SIGINT) stays ignored.
        // One that also means a fault is taken all the same, so that a fault still puts the
        // terminal back; only its sent kind is then ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            if (!alsoMeansAFault(signal)) continue;
            ignoredAtStart = ignoredAtStart | bitOf(signal);
        }
        sigaction(signal, &action, nullptr);
    }
}

int terminationSignal() noexcept { return receivedSignal; }

void forgetInterrupt() noexcept {
    if (receivedSignal == SIGINT) receivedSignal = 0;
}

void checkTermination() {
    if (int signal = receivedSignal; signal != 0)
        throw ProgramEnd(ProgramEnd::Way::Signal, static_cast<std::uint16_t>(signal),
                         currentLocation());
}

void setFaultEnd(FaultEnd end) noexcept { faultEnd = end; }

void setTerminationWake(TerminationWake wake) noexcept { terminationWake = wake; }

}  // namespace morvane

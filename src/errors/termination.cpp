#include "errors/termination.hpp"

#include <initializer_list>

#include "errors/program_end.hpp"

namespace morvane {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void recordTermination(int signal) {
    if (receivedSignal == 0) receivedSignal = signal;
}

}  // namespace

void installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = recordTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns EINTR and notices the signal
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        // A signal ignored when we were started (nohup, a background job's SIGINT) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int terminationSignal() noexcept { return receivedSignal; }

void checkTermination() {
    if (int signal = receivedSignal; signal != 0)
        throw ProgramEnd(ProgramEnd::Way::Signal, static_cast<std::uint16_t>(signal),
                         currentLocation());
}

}  // namespace morvane

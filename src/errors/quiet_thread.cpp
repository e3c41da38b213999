#include "errors/quiet_thread.hpp"

#include <pthread.h>

#include <csignal>

namespace morvane {

sigset_t signalsButFaults() noexcept {
    sigset_t all;
    sigfillset(&all);
    // Faults are delivered to the thread that caused them and cannot wait.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&all, fault);
    return all;
}

std::thread startQuietThread(std::function<void()> body, const std::optional<sigset_t>& takes) {
    const sigset_t all = signalsButFaults();
    sigset_t previous;
    // A new thread inherits the mask of the one creating it, so no signal can slip in before the
    // thread would have blocked them itself.
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread thread;
    try {
        if (takes)
            thread = std::thread([mask = *takes, body = std::move(body)] {
                pthread_sigmask(SIG_SETMASK, &mask, nullptr);
                body();
            });
        else
            thread = std::thread(std::move(body));
    } catch (...) {
        // No thread (EAGAIN: a process limit, no memory for its stack): this thread must not stay
        // deaf to the signals that end the program.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace morvane

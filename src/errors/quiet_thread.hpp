#pragma once

#include <signal.h>

#include <functional>
#include <thread>

namespace morvane {

// Every signal but those that report a fault of the thread itself, which cannot be held off.
sigset_t signalsButFaults() noexcept;

// A thread that never takes an asynchronous signal, so that a terminating signal always reaches
// the program's own thread, whose waits notice it.
// Raises std::system_error where the system gives no thread.
std::thread startQuietThread(std::function<void()> body);

}  // namespace morvane

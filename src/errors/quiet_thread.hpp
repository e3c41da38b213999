#pragma once

#include <signal.h>

#include <functional>
#include <optional>
#include <thread>

namespace morvane {

// Every signal but those that report a fault of the thread itself, which cannot be held off.
sigset_t signalsButFaults() noexcept;

// A thread that never takes an asynchronous signal, so that a terminating signal always reaches
// the program's own thread, whose waits notice it. Given `takes`, the thread runs with that
// signal mask instead, from its first instruction: a thread whose blocking calls a signal must
// interrupt, while its starter holds those signals off.
// Raises std::system_error where the system gives no thread.
std::thread startQuietThread(std::function<void()> body,
                             const std::optional<sigset_t>& takes = std::nullopt);

}  // namespace morvane

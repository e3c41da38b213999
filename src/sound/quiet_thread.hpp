#pragma once

#include <functional>
#include <thread>

namespace morvane {

// A thread that never takes an asynchronous signal, so that a terminating signal always reaches
// the program's own thread, whose waits notice it.
std::thread startQuietThread(std::function<void()> body);

}  // namespace morvane

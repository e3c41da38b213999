#pragma once
// The two outputs written at once, each by a thread of its own, from the ring of blocks that the
// split has dealt, as the ring's schedule allows (RingMonitor). Each writer goes through the
// blocks at its own pace: waiting on the other at every block cost each of them a wakeup per
// block, which took more time than the writes of a short block.

#include <cstddef>
#include <functional>
#include <thread>

namespace morvane {

class RingMonitor;

class OutputWriters {
public:
    // Writes writer's output (0 odd, 1 even) of block `block`; false when it did not go cleanly
    // (a failure, old bytes that could not be kept). Runs on the writer's thread; must not throw.
    using WriteShare = std::function<bool(std::size_t block, int writer)>;

    OutputWriters(RingMonitor& ring, WriteShare write) : ring_(ring), write_(std::move(write)) {}
    ~OutputWriters() { join(); }  // after the ring is stopped
    OutputWriters(const OutputWriters&) = delete;
    OutputWriters& operator=(const OutputWriters&) = delete;

    // Starts both writers as quiet threads; false where the system gives no threads, with the
    // ring stopped and none running.
    bool start() noexcept;
    // Waits for both writers to end, once the ring is stopped.
    void join() noexcept;

private:
    void work(int writer) noexcept;

    RingMonitor& ring_;
    WriteShare write_;
    std::thread threads_[2];
};

}  // namespace morvane

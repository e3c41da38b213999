#pragma once
// The document read by a thread of its own into the split's ring of blocks, each block as soon
// as its place is told (RingMonitor), so that the teller only deals and tells.

#include <signal.h>

#include <cstddef>
#include <functional>
#include <thread>

namespace morvane {

class RingMonitor;

class BlockReadAhead {
public:
    // What reading a block found: the block, or the last block to be read (a signal came), or
    // nothing (the document's end, a failure).
    enum class Outcome : unsigned char { Read, ReadLast, Ended };
    // Reads block `block` into its place in the ring. Runs on the reader's thread; must not
    // throw. The teller deals what is read, so that reading and dealing each take a thread.
    using ReadBlock = std::function<Outcome(std::size_t block)>;

    BlockReadAhead(RingMonitor& ring, ReadBlock read) : ring_(ring), read_(std::move(read)) {}
    ~BlockReadAhead() { join(); }  // after the ring is stopped
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;

    // Starts the reader with the signal mask `takes` (the caller's own, which the caller holds
    // off meanwhile): a signal then interrupts its reads. False where the system gives no thread.
    bool start(const sigset_t& takes) noexcept;
    // Waits for the reader to end (a read under way is finished first), once the ring is stopped.
    void join() noexcept;

private:
    void work() noexcept;

    RingMonitor& ring_;
    ReadBlock read_;
    std::thread thread_;
};

}  // namespace morvane

#pragma once
// The split's schedule (BlockSchedule) under one lock, where the threads of a split wait for
// their turn: the two writers (OutputWriters), the reader (BlockReadAhead) and the teller, the
// thread that called the split. Each party waits on a condition of its own, so that a change
// wakes only the thread it concerns, and only once the schedule says it may go on.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

#include "split/block_schedule.hpp"

namespace morvane {

class RingMonitor {
public:
    RingMonitor(BlockSchedule::HasShare hasShare, std::size_t ringBlocks, std::size_t tellEvery)
        : schedule_(std::move(hasShare), ringBlocks, tellEvery) {}
    RingMonitor(const RingMonitor&) = delete;
    RingMonitor& operator=(const RingMonitor&) = delete;

    // A writer: waits for the next block it may write; none once it ends. Then tells how it went.
    std::optional<std::size_t> nextFor(int writer);
    void wrote(int writer, std::size_t block, bool clean);

    // The reader: waits until block `block` may be read into the ring; false once it stops.
    bool roomFor(std::size_t block);
    void read(std::size_t block);
    void readingEnded();

    // The teller: the blocks before `count` are dealt and may be written.
    void release(std::size_t count);
    // Whether both writers have finished block `block`.
    bool finished(std::size_t block);
    // Returns true once both writers have finished block `block`, false when the reading ended
    // before it.
    bool waitFor(std::size_t block);
    // Waits until block `dealt` is read (Deal), or the blocks from `told` on may be told (Tell: a
    // few of them are written, or the writers have caught up with the dealing, or are halted), or
    // the reading has ended with every block read dealt (Ended).
    BlockSchedule::Work waitForWork(std::size_t told, std::size_t dealt);
    // After a block went uncleanly: waits until neither writer is writing, and returns how many
    // blocks each has finished. None starts another until resume().
    BlockSchedule::Finished waitUntilIdle();
    void rewindTo(std::size_t block);
    void told(std::size_t count);
    void resume();
    // No block is begun after those begun; the threads are woken to end. Once they have ended,
    // stopped() says where.
    void stop();
    BlockSchedule::Stopped stopped();

private:
    // Notified after the lock is let go: the woken thread need not wait for it again.
    void wake(const bool (&writers)[2], bool teller);

    std::mutex mutex_;
    BlockSchedule schedule_;
    std::condition_variable writerWake_[2];
    std::condition_variable readerWake_;
    std::condition_variable tellerWake_;
};

}  // namespace morvane

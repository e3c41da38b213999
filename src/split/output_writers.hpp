#pragma once
// The two outputs written at once, each by a thread of its own, from a ring of blocks that the
// split has dealt, and perhaps the document read by a thread of its own into that ring, so that
// the thread that called the split only tells its caller of each block once both shares of it
// are written. Each writer goes through the blocks at its own pace, as far as the ring allows:
// waiting on the other at every block cost each of them a wakeup per block, which took more time
// than the writes of a short block. Neither starts a block after one that either could not write
// cleanly until the split has put that block right, after taking back what the writer ahead
// wrote past it. A stop lets the writer behind catch up, so both files end at the same block.

#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace morvane {

class OutputWriters {
public:
    // Writes writer's output (0 odd, 1 even) of block `block`; false when it did not go cleanly
    // (a failure, old bytes that could not be kept). Runs on the writer's thread; must not throw.
    using WriteShare = std::function<bool(std::size_t block, int writer)>;
    // Reads block `block` into its place in the ring: the block is there, or the last one to be
    // read is, or nothing is (the document's end, a failure). Runs on the reader's thread; must
    // not throw. The caller deals what is read, so that reading and dealing each take a thread.
    enum class Reading : unsigned char { Read, ReadLast, Ended };
    using ReadBlock = std::function<Reading(std::size_t block)>;

    // Whether writer's output has bytes in block `block`: one that has none passes it at once,
    // without a turn of its own.
    using HasShare = std::function<bool(std::size_t block, int writer)>;

    // The teller is woken once `tellEvery` blocks are written, or sooner where the writers wait
    // for the reading, a block went uncleanly or the reading ended: one wakeup per block cost the
    // writers as much as the writes of a short one.
    OutputWriters(WriteShare write, HasShare hasShare, std::size_t ringBlocks,
                  std::size_t tellEvery)
        : write_(std::move(write)),
          hasShare_(std::move(hasShare)),
          ringBlocks_(ringBlocks),
          tellEvery_(tellEvery) {}
    ~OutputWriters() { stop(); }
    OutputWriters(const OutputWriters&) = delete;
    OutputWriters& operator=(const OutputWriters&) = delete;

    // Starts both writers as quiet threads; false, and none running, where the system gives no
    // threads.
    bool start() noexcept;
    // Starts the reader, taking the signals `signals` lets through (the caller's own, which the
    // caller holds off meanwhile): a signal then interrupts its reads. False where the system
    // gives no thread.
    bool startReader(ReadBlock read, const sigset_t& signals) noexcept;
    // For a caller that reads itself: the blocks before `count` may be written.
    void release(std::size_t count);
    // Whether both writers have finished block `block`.
    bool finished(std::size_t block);
    // Returns true once both writers have finished block `block`, false when the reader ended
    // before it.
    bool waitFor(std::size_t block);
    // For a caller that deals what the reader reads, and tells what is written: waits until block
    // `dealt` is read (Deal), or the blocks from `told` on may be told (Tell: until tellEvery of
    // them are written, or the writers have caught up with the dealing, or are halted), or the
    // reading has ended with every block read dealt (Ended).
    enum class Work : unsigned char { Deal, Tell, Ended };
    Work waitForWork(std::size_t told, std::size_t dealt);
    // After a block went uncleanly: waits until neither writer is writing, and returns how many
    // blocks each has finished (odd, even). None starts another until resume().
    struct Finished {
        std::size_t done[2];
    };
    Finished waitUntilIdle();
    // The blocks from `block` on are to be written again: what the writers wrote of them has been
    // taken back.
    void rewindTo(std::size_t block);
    // The blocks before `count` are told: their places in the ring may be read into again.
    void told(std::size_t count);
    // After a block that went uncleanly is put right: the writers go on to the next.
    void resume();
    // Starts no block after those started (nor after one that went uncleanly), waits for both
    // writers to finish those, and ends the threads (a read under way is finished first).
    struct Stopped {
        std::size_t end;      // both writers have finished every block before it
        std::size_t halted;   // the first block that went uncleanly and was not put right, or kNone
        std::size_t done[2];  // the blocks each writer finished: the one ahead may be past `end`
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    Stopped stop() noexcept;

private:
    void work(int writer) noexcept;
    void read() noexcept;
    bool mayStart(std::size_t block) const;
    // Whether a writer is done: at the stop, or past the block that halted the stop.
    bool endsHere(int writer) const;
    void wakeWriters();
    // Takes an idle writer past the blocks released in which its output has nothing; whether it
    // passed any.
    bool passEmptyShares(int writer);
    // Whether a waiting thread now has what it waits for.
    bool writerMayGoOn(int writer) const;
    bool tellerMayGoOn() const;
    bool bothFinished(std::size_t block) const { return done_[0] > block && done_[1] > block; }

    WriteShare write_;
    HasShare hasShare_;
    ReadBlock readBlock_;
    const std::size_t ringBlocks_;
    const std::size_t tellEvery_;
    std::mutex mutex_;
    // Each thread waits on its own, so that a change wakes only the thread it concerns.
    std::condition_variable writerWake_[2];
    std::condition_variable readerWake_;
    std::condition_variable tellerWake_;
    std::size_t released_ = 0;
    std::size_t told_ = 0;
    bool readingEnded_ = false;
    std::size_t done_[2] = {0, 0};                      // blocks each writer has finished
    std::size_t started_[2] = {0, 0};                   // and begun writing
    bool busy_[2] = {false, false};                     // writing a block now
    std::size_t limit_ = static_cast<std::size_t>(-1);  // no block from here on is begun
    static constexpr std::size_t kNotHalted = kNone;
    // The block that went uncleanly and is not put right yet: none after it is begun.
    std::size_t haltedAt_ = kNotHalted;
    bool stopping_ = false;
    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    bool writerWaits_[2] = {false, false};
    bool readerWaits_ = false;
    std::size_t tellerWaitsFor_ = kNobody;   // the block the teller waits for
    bool tellerTakesSome_ = false;           // and whether it waits on to tell several
    std::size_t tellerDealsFrom_ = kNobody;  // the block the teller would deal next
    std::size_t read_ = 0;                   // blocks the reader has read
    bool tellerWaitsIdle_ = false;
    std::thread writers_[2];
    std::thread reader_;
};

}  // namespace morvane

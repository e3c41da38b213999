#pragma once
// The two outputs written at once, each by a thread of its own, from a ring of blocks that the
// split has dealt, and perhaps the document read by a thread of its own into that ring, so that
// the thread that called the split only tells its caller of each block once both shares of it
// are written. The writers keep in step: neither starts a block before both have finished the
// one before it, nor the block after one that either could not write cleanly until the split has
// put that block right. So both files always hold the same blocks but for the one being
// written, and a stop waits for that one: both files end at the same block.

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
    // Reads and deals block `block` into its place in the ring: the block is there, or the last
    // one to be read is, or nothing is (the document's end, a failure). Runs on the reader's
    // thread; must not throw.
    enum class Reading : unsigned char { Dealt, DealtLast, Ended };
    using ReadBlock = std::function<Reading(std::size_t block)>;

    // Whether writer's output has bytes in block `block`: one that has none passes it without
    // waiting for the other writer, or for its own turn to run.
    using HasShare = std::function<bool(std::size_t block, int writer)>;

    OutputWriters(WriteShare write, HasShare hasShare, std::size_t ringBlocks)
        : write_(std::move(write)), hasShare_(std::move(hasShare)), ringBlocks_(ringBlocks) {}
    ~OutputWriters() { stop(); }
    OutputWriters(const OutputWriters&) = delete;
    OutputWriters& operator=(const OutputWriters&) = delete;

    // Starts both writers as quiet threads; false, and none running, where the system gives no
    // threads.
    bool start() noexcept;
    // Starts the reader, with the caller's signals: a signal then interrupts its reads. False
    // where the system gives no thread.
    bool startReader(ReadBlock read) noexcept;
    // For a caller that reads itself: the blocks before `count` may be written.
    void release(std::size_t count);
    // Whether both writers have finished block `block`.
    bool finished(std::size_t block);
    // Returns true once both writers have finished block `block`, false when the reader ended
    // before it.
    bool waitFor(std::size_t block);
    // The blocks before `count` are told: their places in the ring may be read into again.
    void told(std::size_t count);
    // After a block that went uncleanly is put right: the writers go on to the next.
    void resume();
    // Starts no block after those started, waits for both writers to finish those, and ends the
    // threads (a read under way is finished first). Returns the blocks begun: the last of them
    // may have gone uncleanly.
    std::size_t stop() noexcept;

private:
    void work(int writer) noexcept;
    void read() noexcept;
    bool mayStart(int writer, std::size_t block) const;
    void wakeWriters();
    // Takes an idle writer past the blocks released in which its output has nothing.
    void passEmptyShares(int writer);
    // Whether a waiting thread now has what it waits for.
    bool writerMayGoOn(int writer) const;
    bool tellerMayGoOn() const;

    WriteShare write_;
    HasShare hasShare_;
    ReadBlock read_;
    const std::size_t ringBlocks_;
    std::mutex mutex_;
    // Each thread waits on its own, so that a change wakes only the thread it concerns.
    std::condition_variable writerWake_[2];
    std::condition_variable readerWake_;
    std::condition_variable tellerWake_;
    std::size_t released_ = 0;
    std::size_t told_ = 0;
    bool readingEnded_ = false;
    std::size_t done_[2] = {0, 0};     // blocks each writer has finished
    std::size_t started_[2] = {0, 0};  // and begun writing
    bool busy_[2] = {false, false};    // writing a block now
    std::size_t limit_ = static_cast<std::size_t>(-1);  // no block from here on is begun
    static constexpr std::size_t kNotHalted = static_cast<std::size_t>(-1);
    // The block that went uncleanly and is not put right yet: none after it is begun.
    std::size_t haltedAt_ = kNotHalted;
    bool stopping_ = false;
    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    bool writerWaits_[2] = {false, false};
    bool readerWaits_ = false;
    std::size_t tellerWaitsFor_ = kNobody;  // the block the teller waits for
    std::thread writers_[2];
    std::thread reader_;
};

}  // namespace morvane

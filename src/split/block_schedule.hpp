#pragma once
// The order of a split's work on its ring of blocks, apart from the threads that do it: which
// block each writer takes next, when the reader may read into a place of the ring, when the
// blocks written may be told, what stops where, and what is taken back after a block went
// uncleanly. It does no I/O and knows no thread; the threads (RingMonitor) ask it, under their
// one lock, what to do next, and tell it what they did.
//
// The teller is the thread that called the split: it deals each block read, hands it to the
// writers, and tells its caller of each block (its page breaks, then blockDone) in the document's
// order, only once both outputs' shares of it are in their files. A block that either writer
// could not write cleanly is put right by the teller before it is told: what the writes left is
// made what byte-at-a-time copying would have left.
//
// A writer may be as far ahead of the other as the ring reaches: a SIGKILL, which no stop can
// follow, may leave the files that many blocks apart. Holding it to one block cost a wakeup a
// block and a third more time on pages of 4 KiB.

#include <array>
#include <cstddef>
#include <functional>

namespace morvane {

class BlockSchedule {
public:
    // Whether writer's output (0 odd, 1 even) has bytes in block `block`: one that has none
    // passes it at once, without a turn of its own.
    using HasShare = std::function<bool(std::size_t block, int writer)>;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMostRingBlocks = 64;

    // The teller is woken once `tellEvery` blocks are written, or sooner where the writers wait
    // for the dealing, a block went uncleanly or the reading ended: one wakeup per block cost the
    // writers as much as the writes of a short one.
    BlockSchedule(HasShare hasShare, std::size_t ringBlocks, std::size_t tellEvery)
        : hasShare_(std::move(hasShare)), ringBlocks_(ringBlocks), tellEvery_(tellEvery) {}

    // The reader: it stops, or reads block `block` into its place once the block that held it
    // before is told.
    bool readerStops() const { return stopping_; }
    bool readerMayRead(std::size_t block) const { return block - told_ < ringBlocks_; }
    void read(std::size_t block) { read_ = block + 1; }
    void readingEnded() { readingEnded_ = true; }

    // A writer: it ends here, or starts the block begin() gives, once writerMayStart; finished()
    // when the write is done, clean or not. None starts a block after one that went uncleanly
    // until the teller resumes the writers.
    bool writerEnds(int writer) const;
    bool writerMayStart(int writer) const { return mayStart(done_[writer]); }
    std::size_t begin(int writer);
    void finished(int writer, std::size_t block, bool clean);
    // Takes an idle writer past the blocks released in which its output has nothing; whether it
    // passed any.
    bool passEmptyShares(int writer);

    // The teller: the blocks before `count` are dealt and may be written.
    void release(std::size_t count);
    bool bothFinished(std::size_t block) const { return done_[0] > block && done_[1] > block; }
    // The blocks before `count` are told: their places in the ring may be read into again.
    void told(std::size_t count) { told_ = count; }

    // What the teller waits for: block `block` written by both (Block); a block read from
    // `dealt` on, or the reading's end, or several blocks from `block` written (Work: tellEvery
    // of them, or all released, or up to a halt); or neither writer writing (Idle).
    enum class Wait : unsigned char { Nothing, Block, Work, Idle };
    void tellerWaits(Wait wait, std::size_t block = kNone, std::size_t dealt = kNone);
    // What a teller's wait for Work found: a block to deal, blocks to tell, or the reading's end
    // with every block read dealt.
    enum class Work : unsigned char { Deal, Tell, Ended };
    Work workFound(std::size_t told, std::size_t dealt) const;

    // After a block went uncleanly and neither writer writes: how many blocks each has finished.
    struct Finished {
        std::size_t done[2];
    };
    Finished finishedSoFar() const { return {{done_[0], done_[1]}}; }
    // The blocks from `block` on are to be written again: what the writers wrote of them has been
    // taken back.
    void rewindTo(std::size_t block);
    // The block that went uncleanly is put right: the writers go on to the next.
    void resume() { haltedAt_ = kNone; }

    // Starts no block after those started (nor after one that went uncleanly): the writer behind
    // catches up with the one ahead, so that both files end at the same block.
    struct Stopped {
        std::size_t end;      // both writers have finished every block before it
        std::size_t halted;   // the first block that went uncleanly and was not put right, or kNone
        std::size_t done[2];  // the blocks each writer finished: the one ahead may be past `end`
    };
    void stop();
    Stopped stopped() const { return {limit_, haltedAt_, {done_[0], done_[1]}}; }

    // Whether a party that waits has what it waits for: then it is woken, and only then, for
    // waking a thread costs the waker as much as a short write.
    void writerWaits(int writer, bool waits) { writerWaits_[writer] = waits; }
    void readerWaits(bool waits) { readerWaits_ = waits; }
    bool writerMayGoOn(int writer) const;
    bool readerMayGoOn() const { return readerWaits_; }
    bool tellerMayGoOn() const;

    // One output's writes of one block, to be taken back.
    struct TakeBack {
        std::size_t block;
        int writer;
    };
    // At most every block of the ring for each writer.
    class TakeBacks {
    public:
        void add(TakeBack takeBack) { list_[size_++] = takeBack; }
        const TakeBack* begin() const { return list_.data(); }
        const TakeBack* end() const { return list_.data() + size_; }
        std::size_t size() const { return size_; }

    private:
        static constexpr std::size_t kMost = 2 * kMostRingBlocks;
        std::array<TakeBack, kMost> list_{};
        std::size_t size_ = 0;
    };
    // What to take back, in this order, so that the files are as they were after block `block`:
    // each writer's blocks after it up to those it finished (`done`), newest first.
    static TakeBacks pastBlock(std::size_t block, const std::size_t (&done)[2]);
    // What to take back once the writers have stopped, with the blocks before `putRight` put
    // right: where the block that halted them was not, both files go back to its start, past
    // what was written after it. `halted` is then in `blockToo`.
    struct AtStop {
        TakeBacks past;
        std::size_t blockToo = kNone;  // both outputs' writes of this block go back too
    };
    static AtStop atStop(const Stopped& stopped, std::size_t putRight);

private:
    bool mayStart(std::size_t block) const {
        return block < released_ && block < limit_ && block <= haltedAt_;
    }

    HasShare hasShare_;
    const std::size_t ringBlocks_;
    const std::size_t tellEvery_;
    std::size_t released_ = 0;
    std::size_t told_ = 0;
    std::size_t read_ = 0;  // blocks the reader has read
    bool readingEnded_ = false;
    std::size_t done_[2] = {0, 0};     // blocks each writer has finished
    std::size_t started_[2] = {0, 0};  // and begun writing
    bool busy_[2] = {false, false};    // writing a block now
    std::size_t limit_ = kNone;        // no block from here on is begun
    // The block that went uncleanly and is not put right yet: none after it is begun.
    std::size_t haltedAt_ = kNone;
    bool stopping_ = false;
    bool writerWaits_[2] = {false, false};
    bool readerWaits_ = false;
    Wait tellerWait_ = Wait::Nothing;
    std::size_t tellerBlock_ = kNone;  // the block the teller waits for
    std::size_t tellerDeals_ = kNone;  // the block the teller would deal next
};

}  // namespace morvane

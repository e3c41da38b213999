#include "split/page_splitter.hpp"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <utility>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/quiet_thread.hpp"
#include "errors/statement_location.hpp"
#include "errors/termination.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "split/block_read_ahead.hpp"
#include "split/block_repair.hpp"
#include "split/block_schedule.hpp"
#include "split/form_feed.hpp"
#include "split/gather_writer.hpp"
#include "split/output.hpp"
#include "split/output_writers.hpp"
#include "split/page_dealing.hpp"
#include "split/ring_monitor.hpp"
#include "split/split_buffers.hpp"

namespace morvane {

namespace {

int otherOutput(int slot) { return slot == kOddSlot ? kEvenSlot : kOddSlot; }
int outputIndex(int slot) { return slot == kOddSlot ? 0 : 1; }
int slotOfWriter(int writer) { return writer == 0 ? kOddSlot : kEvenSlot; }

// Where the writes of a block stopped: the byte of the block that could not be written, and what
// its write met.
struct Failure {
    std::size_t at;
    FileFailure met;
};

// What became of one output's share of a block.
struct ShareWritten {
    std::int64_t start = 0;      // the file's position at the block's start
    std::int64_t oldLength = 0;  // and its length then
    bool canTakeBack = false;    // what the file held under the share is kept, to put back
    RunOutcome outcome;
};

// A block of the ring: the document's bytes, each output's share of them, and what each
// output's write of it did.
struct DealtBlock {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    int firstSlot = kOddSlot;  // the output that the block's first page goes to
    std::size_t formFeeds = 0;
    std::int64_t endPosition = 0;  // the document's position after the block
    OutputShare shares[2];         // odd, even
    ShareWritten written[2];
    std::uint8_t* oldBytes[2] = {nullptr, nullptr};  // what each file held under its share

    std::uint8_t* oldBytesOf(int slot) { return oldBytes[outputIndex(slot)]; }

    OutputShare& shareOf(int slot) { return shares[outputIndex(slot)]; }
    ShareWritten& writtenOf(int slot) { return written[outputIndex(slot)]; }
};

// Every signal but a fault's held off the calling thread while it lives: while the reader reads
// ahead, signals must go to it, to interrupt a read that waits, and none to the teller, whose
// waits for the writers and the reader a signal does not end.
class SignalsHeldOff {
public:
    SignalsHeldOff() {
        const sigset_t blocked = signalsButFaults();
        pthread_sigmask(SIG_BLOCK, &blocked, &before_);
    }
    ~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    const sigset_t& before() const { return before_; }
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

private:
    sigset_t before_;
};

// Two regular files that are not one, written through calls two threads may make, whose old
// bytes can be read back: only then is a block's share written beside the other's, with what
// either wrote past a failure of the other taken back afterwards.
bool outputsMayBeWrittenApart(const FileSlots& slots) {
    const auto oldBytesReadable = [&](int slot) {
        return slots.access(slot) == SlotAccess::ReadWrite || slots.knownLength(slot) == 0;
    };
    const auto takesBack = [&](int slot) {
        return slots.isRegularFile(slot) || slots.discardsWrites(slot);
    };
    return slots.callableFromTwoThreads() && takesBack(kOddSlot) && takesBack(kEvenSlot) &&
           !slots.sameFile(kOddSlot, kEvenSlot) && oldBytesReadable(kOddSlot) &&
           oldBytesReadable(kEvenSlot);
}

// The document is read a block at a time and cut into pages in memory; each output's share of a
// block goes to its file in one gathered write, on a thread of its own where the machine and the
// files allow, while the next blocks are read. Blocks are told to the caller in the document's
// order, each once both shares are in their files, so an error leaves the files and the count
// where byte-at-a-time copying would.
class BlockSplitter {
public:
    static constexpr std::size_t kBlockSize = SplitBuffers::kBlockSize;
    static_assert(SplitBuffers::kRingBlocks <= BlockSchedule::kMostRingBlocks);

    BlockSplitter(FileSlots& slots, SplitEvents& events, PageTally& tally,
                  const SplitTuning& tuning)
        : slots_(slots),
          events_(events),
          tally_(tally),
          scan_(formFeedScanRuns(tuning.scan) ? tuning.scan : FormFeedScan::Plain),
          apart_(tuning.twoWriters && outputsMayBeWrittenApart(slots)),
          buffers_(apart_ ? SplitBuffers::kRingBlocks : 1) {
        for (std::size_t i = 0; i < buffers_.blocks(); ++i) {
            DealtBlock& block = ring_[i];
            block.bytes = buffers_.block(i);
            for (Output output : {Output::Odd, Output::Even}) {
                OutputShare& share = block.shareOf(slotOf(output));
                share.pieces = buffers_.pieces(i, output);
                share.staging = buffers_.staging(i, output);
                block.oldBytes[output == Output::Odd ? 0 : 1] = buffers_.oldBytes(i, output);
            }
        }
        if (apart_) {
            monitor_.emplace([this](std::size_t block,
                                    int writer) { return blockAt(block).shares[writer].size > 0; },
                             buffers_.blocks(), SplitBuffers::kTellEvery);
            writers_.emplace(*monitor_, [this](std::size_t block, int writer) {
                return writeShareApart(blockAt(block), slotOfWriter(writer));
            });
            if (!writers_->start()) {
                writers_.reset();
                monitor_.reset();
            }
        }
        ringSize_ = monitor_ ? buffers_.blocks() : 1;
    }

    ~BlockSplitter() { stopWriters(); }

    BlockSplitter(const BlockSplitter&) = delete;
    BlockSplitter& operator=(const BlockSplitter&) = delete;

    void run() {
        outputsAreOneFile_ = slots_.sameFile(kOddSlot, kEvenSlot);
        atPlace(Place::SplitRead);
        // A document read at its positions is read on a thread of its own, so that each block
        // is told as soon as it is written, whatever the next read waits for. One read as it
        // comes (a pipe) is read here: a read that waits for bytes that never come could not be
        // called off otherwise.
        if (!monitor_ || slots_.readsInOrder(kDocumentSlot) || !readAheadAndTell()) readAndTell();
        stopWriters();
        events_.lastPageWritten();
        atPlace(Place::SplitCut);
        slots_.cutAtPosition(kOddSlot);
        slots_.cutAtPosition(kEvenSlot);
    }

private:
    DealtBlock& blockAt(std::size_t index) { return ring_[index % ringSize_]; }

    void readAndTell() {
        for (;;) {
            if (dealt_ - told_ == ringSize_) {
                tellNext();
                checkTermination();
            }
            // Blocks already written are told before a read that waits for bytes: their pages
            // are in their files, and the progress must say so whatever the stream does next.
            if (monitor_ && told_ < dealt_ && slots_.readWouldWait(kDocumentSlot)) {
                tellAll();
                checkTermination();
            }
            DealtBlock& block = blockAt(dealt_);
            std::size_t size = 0;
            try {
                size = slots_.readBlock(kDocumentSlot, std::span(block.bytes, kBlockSize));
            } catch (const ProgramEnd&) {
                // Everything before the byte that could not be read, or the signal that came,
                // goes to its file first.
                tellAll();
                throw;
            }
            if (size == 0) break;
            deal(block, size, slots_.position(kDocumentSlot));
            ++dealt_;
            if (monitor_) {
                monitor_->release(dealt_);
                // A signal ends the split after the block in hand, as it would on one thread.
                if (terminationSignal() != 0) tellAll();
                while (told_ < dealt_ && monitor_->finished(told_)) tellNext();
            } else {
                writeTogether(block);
                tellNext();
            }
            checkTermination();
        }
        tellAll();
    }

    // On the reader's thread: the next block, read. A signal ends the reading after the block in
    // hand; a failure is raised here once the blocks before it are told.
    BlockReadAhead::Outcome readAhead(std::size_t index) noexcept {
        using Outcome = BlockReadAhead::Outcome;
        DealtBlock& block = blockAt(index);
        try {
            block.size = slots_.readBlock(kDocumentSlot, std::span(block.bytes, kBlockSize));
            if (block.size == 0) return Outcome::Ended;
            block.endPosition = slots_.position(kDocumentSlot);
            return terminationSignal() == 0 ? Outcome::Read : Outcome::ReadLast;
        } catch (...) {
            readEnd_ = std::current_exception();
            return Outcome::Ended;
        }
    }

    // Here, while the reader reads ahead: each block read is dealt and handed to the writers, and
    // each written is told, a few at a time. False, with nothing done, where the system gives no
    // thread for the reader.
    bool readAheadAndTell() {
        {
            // Signals go to the reader meanwhile: they interrupt its reads, as they would
            // interrupt this thread's. They are held off here before it starts, so that none
            // comes to this thread in between.
            const SignalsHeldOff heldOff;
            reader_.emplace(*monitor_, [this](std::size_t index) { return readAhead(index); });
            if (!reader_->start(heldOff.before())) {
                reader_.reset();
                return false;
            }
            for (;;) {
                const BlockSchedule::Work work = monitor_->waitForWork(told_, dealt_);
                if (work == BlockSchedule::Work::Ended) break;
                if (work == BlockSchedule::Work::Deal) {
                    DealtBlock& block = blockAt(dealt_);
                    deal(block, block.size, block.endPosition);
                    monitor_->release(++dealt_);
                    continue;
                }
                do tellNext();
                while (told_ < dealt_ && monitor_->finished(told_));
                monitor_->told(told_);
            }
            tellAll();
        }
        checkTermination();
        if (readEnd_) std::rethrow_exception(readEnd_);
        return true;
    }

    void deal(DealtBlock& block, std::size_t size, std::int64_t endPosition) {
        block.size = size;
        block.firstSlot = dealTurn_;
        block.endPosition = endPosition;
        for (OutputShare& share : block.shares) share.clear();
        // A share with no bytes is passed by its writer untouched: it went cleanly.
        for (ShareWritten& written : block.written) written = {0, 0, true, {}};
        block.formFeeds = dealPages(scan_, block.bytes, size, block.shareOf(block.firstSlot),
                                    block.shareOf(otherOutput(block.firstSlot)));
        // The pages alternate the outputs: the next block starts on the other one when the
        // count of breaks is odd.
        if (block.formFeeds % 2 == 1) dealTurn_ = otherOutput(dealTurn_);
        // An output that keeps nothing is only counted.
        for (int slot : {kOddSlot, kEvenSlot})
            if (slots_.discardsWrites(slot)) {
                OutputShare& share = block.shareOf(slot);
                slots_.setPosition(slot,
                                   slots_.position(slot) + static_cast<std::int64_t>(share.size));
                share.clear();
            }
    }

    void tellAll() {
        while (told_ < dealt_) tellNext();
    }

    // The next block in the document's order, once both its shares are written: put right where
    // a write failed, then told. The callers look for a signal after it: with the document read
    // ahead, only once every block read before the signal came is told, so that a signal ends
    // the split where it would on one thread.
    void tellNext() {
        DealtBlock& block = blockAt(told_);
        if (monitor_ && !monitor_->waitFor(told_)) return;
        const bool clean = wentCleanly(block);
        if (monitor_ && !clean) haltWritersAt(told_);
        if (const std::optional<Failure> failure = putRight(block)) {
            putRightBefore_ = told_ + 1;
            raiseInside(block, *failure);
        }
        putRightBefore_ = told_ + 1;
        if (monitor_ && !clean) monitor_->resume();
        ++told_;
        tell(block);
    }

    // Neither writer starts another block now; what the one ahead wrote past this one goes back,
    // and is written again once this one is put right.
    void haltWritersAt(std::size_t index) {
        const BlockSchedule::Finished finished = monitor_->waitUntilIdle();
        if (auto met = takeBackAll(BlockSchedule::pastBlock(index, finished.done))) {
            putRightBefore_ = index + 1;
            slots_.failWrite(*met);
        }
        monitor_->rewindTo(index + 1);
    }

    // The breaks before the failing byte are told and counted before the failure is raised.
    [[noreturn]] void raiseInside(const DealtBlock& block, const Failure& failure) {
        const std::size_t breaks = pagesOf(block).breaksBefore(failure.at);
        events_.pageBreaks(breaks);
        tally_.formFeeds += breaks;
        slots_.failWrite(failure.met);
    }

    void tell(const DealtBlock& block) {
        tally_.formFeeds += block.formFeeds;
        events_.pageBreaks(block.formFeeds);
        // Every page of the block ends with a form feed but perhaps the last.
        tally_.endsInsidePage = block.bytes[block.size - 1] != kFormFeed;
        events_.blockDone(block.endPosition, block.size);
    }

    bool wentCleanly(DealtBlock& block) const {
        for (const ShareWritten& written : block.written)
            if (!written.canTakeBack || written.outcome.failure) return false;
        return true;
    }

    // On a writer's own thread: keeps what the file holds under the share, then writes it.
    bool writeShareApart(DealtBlock& block, int slot) noexcept {
        ShareWritten& written = block.writtenOf(slot);
        written.outcome = {};
        try {
            if (!rememberBeforeWriting(block, slot)) return false;
            written.outcome = writeShare(block, slot, block.shareOf(slot).size);
            return !written.outcome.failure;
        } catch (...) {
            // Only memory for a failure's name can run out here; the block goes out again in
            // order, on the reading thread, where that is reported.
            written.canTakeBack = false;
            written.outcome = {};
            return false;
        }
    }

    // One thread: the odd share, then the even one. The second goes no further than a failure
    // of the first, so that nothing of it needs taking back.
    void writeTogether(DealtBlock& block) {
        for (ShareWritten& written : block.written) {
            written.outcome = {};
            written.canTakeBack = false;
        }
        if (outputsAreOneFile_) return;
        if (!rememberBeforeWriting(block, kOddSlot) || !rememberBeforeWriting(block, kEvenSlot))
            return;
        ShareWritten& odd = block.writtenOf(kOddSlot);
        odd.outcome = writeShare(block, kOddSlot, block.shareOf(kOddSlot).size);
        std::size_t evenLimit = block.shareOf(kEvenSlot).size;
        if (odd.outcome.failure) {
            const BlockPages pages = pagesOf(block);
            evenLimit = pages.shareBefore(1, pages.byteOf(0, odd.outcome.written));
        }
        block.writtenOf(kEvenSlot).outcome = writeShare(block, kEvenSlot, evenLimit);
    }

    // The share as dealt, in one gathered write.
    RunOutcome writeShare(DealtBlock& block, int slot, std::size_t limit) {
        return GatherWriter(slots_, slot, block.shareOf(slot), SplitBuffers::kPiecesPerOutput,
                            kBlockSize, kBlockSize)
            .write(limit);
    }

    // What the writes of a block left, made what byte-at-a-time copying would have left: the
    // failure that comes first in the document, with what went out after it taken back.
    std::optional<Failure> putRight(DealtBlock& block) {
        if (outputsAreOneFile_) return writeInOrder(block, pagesOf(block));
        ShareWrite writes[2];
        for (int writer = 0; writer < 2; ++writer) {
            const ShareWritten& written = block.written[writer];
            writes[writer].remembered = written.canTakeBack;
            if (!written.outcome.failure) continue;
            writes[writer].failedAfter = written.outcome.written;
            writes[writer].diskFull = written.outcome.failure->error == error::kDiskFull;
        }
        if (!needsRepair(writes)) return std::nullopt;
        const BlockPages pages = pagesOf(block);
        const BlockRepair repair = planBlockRepair(writes, pages);
        switch (repair.kind) {
            case BlockRepair::Kind::None: return std::nullopt;
            case BlockRepair::Kind::InOrder:
                // Where what went out cannot be taken back (old bytes that cannot be read, a
                // device), the pages go out in order; a share written beside it goes back first.
                for (int slot : {kOddSlot, kEvenSlot})
                    if (block.writtenOf(slot).canTakeBack)
                        if (auto met = takeBack(block, slot, 0)) return Failure{0, std::move(*met)};
                return writeInOrder(block, pages);
            case BlockRepair::Kind::AgainInOrder: {
                // Both files may draw on one disk's free space, which one write may have taken
                // for pages that come after the other file's.
                const Failure failure = failureOf(block, repair);
                if (auto met = takeBack(block, kOddSlot, 0)) return asFailedWrite(failure, *met);
                if (auto met = takeBack(block, kEvenSlot, 0)) {
                    // The odd file is back at the block's start already: its pages before the
                    // failure go out again, into the room its take-back freed, so that nothing
                    // written before the failure is lost.
                    writeShare(block, kOddSlot, repair.keep[0]);
                    return asFailedWrite(failure, *met);
                }
                return writeInOrder(block, pages);
            }
            case BlockRepair::Kind::TakeBackPast: {
                const Failure failure = failureOf(block, repair);
                const int other = 1 - repair.failed;
                if (auto met = takeBack(block, slotOfWriter(other), repair.keep[other]))
                    return asFailedWrite(failure, *met);
                return failure;
            }
        }
        return std::nullopt;
    }

    static Failure failureOf(DealtBlock& block, const BlockRepair& repair) {
        return Failure{repair.at, std::move(*block.written[repair.failed].outcome.failure)};
    }

    // Page by page in the order of the document: where both outputs are one file, where what
    // went out cannot be taken back, and where the disk filled.
    std::optional<Failure> writeInOrder(DealtBlock& block, const BlockPages& pages) {
        for (std::size_t page = 0; page < pages.count(); ++page) {
            const int slot = slotOfWriter(pages.writerOf(page));
            if (slots_.discardsWrites(slot)) continue;  // counted when the block was dealt
            const std::size_t start = pages.start(page);
            RunOutcome outcome = slots_.writeRun(
                slot, std::span<const std::uint8_t>(block.bytes + start, pages.end(page) - start));
            if (outcome.failure)
                return Failure{start + outcome.written, std::move(*outcome.failure)};
        }
        return std::nullopt;
    }

    // Reads what the slot's file holds where this block's share will go. False where that cannot
    // be put back later: not a regular file, or old bytes that cannot be read.
    bool rememberBeforeWriting(DealtBlock& block, int slot) {
        ShareWritten& written = block.writtenOf(slot);
        written.start = slots_.position(slot);
        written.oldLength = slots_.knownLength(slot);
        written.canTakeBack = slots_.isRegularFile(slot) || slots_.discardsWrites(slot);
        const std::int64_t end =
            written.start + static_cast<std::int64_t>(block.shareOf(slot).size);
        const std::int64_t overlap = std::min(end, written.oldLength) - written.start;
        if (written.canTakeBack && overlap > 0)
            written.canTakeBack = !slots_.readAt(
                slot, written.start,
                std::span(block.oldBytesOf(slot), static_cast<std::size_t>(overlap)));
        return written.canTakeBack;
    }

    // Puts the slot's file back as it was after its first `keep` bytes of this block. Returns
    // what a take-back that fails met: bytes are left in the file that byte-at-a-time copying
    // would not have written.
    std::optional<FileFailure> takeBack(DealtBlock& block, int slot, std::size_t keep) {
        if (block.shareOf(slot).size == 0) return std::nullopt;  // nothing of it went out
        const ShareWritten& written = block.writtenOf(slot);
        const std::int64_t from = written.start + static_cast<std::int64_t>(keep);
        const std::int64_t to = slots_.position(slot);
        if (from >= to) return std::nullopt;
        // The cut first: on a full disk it frees what the put-back may need.
        if (to > written.oldLength)
            if (auto met = slots_.truncateTo(slot, std::max(from, written.oldLength))) return met;
        const std::int64_t restoredEnd = std::min(to, written.oldLength);
        if (restoredEnd > from)
            if (auto met = slots_.writeAt(
                    slot, from,
                    std::span<const std::uint8_t>(block.oldBytesOf(slot) + (from - written.start),
                                                  static_cast<std::size_t>(restoredEnd - from))))
                return met;
        slots_.setPosition(slot, from);
        return std::nullopt;
    }

    // Takes back whole blocks' writes, in the order listed. Returns what a take-back that fails
    // met.
    std::optional<FileFailure> takeBackAll(const BlockSchedule::TakeBacks& takeBacks) {
        for (const BlockSchedule::TakeBack& whole : takeBacks)
            if (auto met = takeBack(blockAt(whole.block), slotOfWriter(whole.writer), 0))
                return met;
        return std::nullopt;
    }

    // What a failed take-back met, told as the failed write's own failure: the same file, step
    // and place, with the error and reason that the take-back met.
    static Failure asFailedWrite(const Failure& failed, const FileFailure& met) {
        FileFailure told = failed.met;
        told.error = met.error;
        told.systemError = met.systemError;
        return Failure{failed.at, std::move(told)};
    }

    // The writers stopped on the way out (a signal, an error): where the last block they wrote
    // went uncleanly and was not put right, both files go back to its start, a block boundary.
    void stopWriters() noexcept {
        if (!monitor_) return;
        monitor_->stop();
        writers_.reset();
        reader_.reset();
        const BlockSchedule::AtStop atStop =
            BlockSchedule::atStop(monitor_->stopped(), putRightBefore_);
        monitor_.reset();
        if (atStop.blockToo == BlockSchedule::kNone) return;
        try {
            if (takeBackAll(atStop.past)) return;
            DealtBlock& halted = blockAt(atStop.blockToo);
            for (int slot : {kOddSlot, kEvenSlot})
                if (halted.writtenOf(slot).canTakeBack) takeBack(halted, slot, 0);
        } catch (...) {
        }
    }

    // The block's pages, their ends in the buffers' table: for the failures, and the writes in
    // order.
    BlockPages pagesOf(const DealtBlock& block) const {
        return BlockPages(block.bytes, block.size, outputIndex(block.firstSlot),
                          buffers_.pageEnds());
    }

    FileSlots& slots_;
    SplitEvents& events_;
    PageTally& tally_;
    const FormFeedScan scan_;
    const bool apart_;
    bool outputsAreOneFile_ = false;

    SplitBuffers buffers_;
    DealtBlock ring_[SplitBuffers::kRingBlocks];
    std::size_t ringSize_ = 1;
    // Where the outputs are written apart: the ring's schedule and its threads, which end first.
    std::optional<RingMonitor> monitor_;
    std::optional<OutputWriters> writers_;
    std::optional<BlockReadAhead> reader_;
    std::exception_ptr readEnd_;  // what ended the reader's reading, when not the document's end
    std::size_t dealt_ = 0;       // blocks read and dealt
    std::size_t told_ = 0;        // and told, in order
    std::size_t putRightBefore_ = 0;  // and put right where their writes failed
    int dealTurn_ = kOddSlot;         // the output that the next dealt block's first page goes to
};

}  // namespace

void splitPages(FileSlots& slots, SplitEvents& events, PageTally& tally) {
    splitPages(slots, events, tally, machineSplitTuning());
}

void splitPages(FileSlots& slots, SplitEvents& events, PageTally& tally,
                const SplitTuning& tuning) {
    atPlace(Place::SplitBuffers);
    BlockSplitter splitter(slots, events, tally, tuning);
    splitter.run();
}

}  // namespace morvane

#include "split/page_splitter.hpp"

#include <sys/uio.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "errors/error_numbers.hpp"
#include "errors/statement_location.hpp"
#include "errors/termination.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "split/form_feed.hpp"
#include "split/split_buffers.hpp"

namespace morvane {

namespace {

int otherOutput(int slot) { return slot == kOddSlot ? kEvenSlot : kOddSlot; }

// Where the writes of a block stopped: the byte of the block that could not be written, and what
// its write met.
struct Failure {
    std::size_t at;
    FileFailure met;
};

// The document is read a block at a time and cut into pages in memory; each output's share of a
// block goes to its file in one gathered write. Page breaks are shown once the bytes before them
// are in their files, so an error leaves the files and the count where byte-at-a-time copying
// would.
class BlockSplitter {
public:
    static constexpr std::size_t kBlockSize = SplitBuffers::kBlockSize;

    BlockSplitter(FileSlots& slots, SplitEvents& events, PageTally& tally)
        : slots_(slots), events_(events), tally_(tally) {
        for (int slot : {kOddSlot, kEvenSlot}) {
            Share& share = shareOf(slot);
            share.staging = buffers_.staging(slot);
            share.pieces = buffers_.pieces(slot);
            share.old = buffers_.oldBytes(slot);
        }
    }

    void run() {
        const bool outputsShareFile = slots_.sameFile(kOddSlot, kEvenSlot);
        std::uint8_t* const block = buffers_.block();
        for (;;) {
            atPlace(Place::SplitRead);
            const std::size_t size = slots_.readBlock(kDocumentSlot, std::span(block, kBlockSize));
            if (size == 0) break;
            cutIntoPages(size);
            const std::optional<Failure> failure = outputsShareFile ? writeInOrder() : writeBoth();
            if (failure) {
                tellPageBreaks(pageBreaksBefore(failure->at));
                slots_.failWrite(failure->met);
            }
            // Every page of the block ends with a form feed but perhaps the last.
            tally_.endsInsidePage = block[size - 1] != kFormFeed;
            tellPageBreaks(pages_ - (tally_.endsInsidePage ? 1 : 0));
            events_.blockDone(slots_.position(kDocumentSlot), size);
            checkTermination();
        }
        atPlace(Place::SplitCut);
        slots_.cutAtPosition(kOddSlot);
        slots_.cutAtPosition(kEvenSlot);
    }

private:
    // One output's part of the block: its pages as pieces for one gathered write, and what its
    // file held under them before, to put back.
    struct Share {
        std::uint8_t* staging = nullptr;
        iovec* pieces = nullptr;
        std::uint8_t* old = nullptr;
        std::size_t pieceCount = 0;
        std::size_t size = 0;
        std::size_t staged = 0;
        std::int64_t start = 0;      // the file's position at the block's start
        std::int64_t oldLength = 0;  // and its length then
        bool canTakeBack = false;
    };

    void tellPageBreaks(std::size_t breaks) {
        // The breaks alternate the outputs: the block after them starts on the other one when
        // their count is odd.
        if (breaks % 2 == 1) current_ = otherOutput(current_);
        tally_.formFeeds += breaks;
        events_.pageBreaks(breaks);
    }

    Share& shareOf(int slot) { return slot == kOddSlot ? odd_ : even_; }
    const Share& shareOf(int slot) const { return slot == kOddSlot ? odd_ : even_; }

    // Page i of the block is bytes ends[i-1] to ends[i]; the pages go to the two outputs in
    // turn, starting with firstSlot_.
    void cutIntoPages(std::size_t size) {
        const std::uint8_t* const block = buffers_.block();
        std::uint32_t* const ends = buffers_.pageEnds();
        pages_ = 0;
        size_ = size;
        firstSlot_ = current_;
        for (Share* share : {&odd_, &even_}) {
            share->pieceCount = 0;
            share->size = 0;
            share->staged = 0;
        }
        int slot = firstSlot_;
        std::size_t start = 0;
        while (start < size) {
            const void* formFeed = std::memchr(block + start, kFormFeed, size - start);
            const std::size_t end =
                formFeed
                    ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(formFeed) - block) +
                          1
                    : size;
            addPiece(shareOf(slot), start, end - start);
            ends[pages_++] = static_cast<std::uint32_t>(end);
            slot = otherOutput(slot);
            start = end;
        }
    }

    // A long page is written from the block where it lies; short ones are copied together first,
    // since the system handles a few long pieces much faster than thousands of short ones.
    void addPiece(Share& share, std::size_t start, std::size_t length) {
        std::uint8_t* const from = buffers_.block() + start;
        if (length >= SplitBuffers::kCopiedBelow) {
            share.pieces[share.pieceCount++] = {from, length};
        } else {
            std::uint8_t* const to = share.staging + share.staged;
            std::memcpy(to, from, length);
            iovec* last = share.pieceCount > 0 ? &share.pieces[share.pieceCount - 1] : nullptr;
            if (last && static_cast<std::uint8_t*>(last->iov_base) + last->iov_len == to)
                last->iov_len += length;
            else
                share.pieces[share.pieceCount++] = {to, length};
            share.staged += length;
        }
        share.size += length;
    }

    int slotOfPage(std::size_t page) const {
        return page % 2 == 0 ? firstSlot_ : otherOutput(firstSlot_);
    }
    std::size_t pageEnd(std::size_t page) const { return buffers_.pageEnds()[page]; }
    std::size_t pageStart(std::size_t page) const { return page == 0 ? 0 : pageEnd(page - 1); }

    // Form feeds of the block that lie before byte `at`; each has been written when `at` fails.
    std::size_t pageBreaksBefore(std::size_t at) {
        std::size_t breaks = 0;
        for (std::size_t page = 0; page < pages_ && pageEnd(page) <= at; ++page)
            if (buffers_.block()[pageEnd(page) - 1] == kFormFeed) ++breaks;
        return breaks;
    }

    // How many of the slot's bytes in this block come before block byte `at`.
    std::size_t shareBefore(int slot, std::size_t at) const {
        std::size_t share = 0;
        for (std::size_t page = 0; page < pages_ && pageStart(page) < at; ++page)
            if (slotOfPage(page) == slot) share += std::min(pageEnd(page), at) - pageStart(page);
        return share;
    }

    // The block byte that the slot's n-th byte of this block is.
    std::size_t blockByteOf(int slot, std::size_t n) const {
        for (std::size_t page = 0; page < pages_; ++page) {
            if (slotOfPage(page) != slot) continue;
            const std::size_t length = pageEnd(page) - pageStart(page);
            if (n < length) return pageStart(page) + n;
            n -= length;
        }
        return size_;
    }

    RunOutcome writeShare(int slot, std::size_t limit) {
        const Share& share = shareOf(slot);
        return slots_.writeGathered(slot, std::span<const iovec>(share.pieces, share.pieceCount),
                                    limit);
    }

    // Page by page in the order of the document: where both outputs are one file, where what
    // went out cannot be taken back, and where the disk filled.
    std::optional<Failure> writeInOrder() {
        const std::uint8_t* const block = buffers_.block();
        for (std::size_t page = 0; page < pages_; ++page) {
            const int slot = slotOfPage(page);
            const std::size_t start = pageStart(page);
            RunOutcome outcome = slots_.writeRun(
                slot, std::span<const std::uint8_t>(block + start, pageEnd(page) - start));
            if (outcome.failure)
                return Failure{start + outcome.written, std::move(*outcome.failure)};
        }
        return std::nullopt;
    }

    // Two files: one gathered write each. The first file written may get bytes that lie after a
    // failure of the second; those are taken back, so the files hold what they would have held.
    // Where they could not be taken back (old bytes that cannot be read, a device), the pages go
    // out in order.
    std::optional<Failure> writeBoth() {
        const int first = slots_.isRegularFile(kOddSlot) || !slots_.isRegularFile(kEvenSlot)
                              ? kOddSlot
                              : kEvenSlot;
        const int second = otherOutput(first);
        if (!rememberBeforeWriting(first) || !rememberBeforeWriting(second)) return writeInOrder();

        RunOutcome firstOutcome = writeShare(first, shareOf(first).size);
        std::size_t secondLimit = shareOf(second).size;
        std::optional<Failure> failure;
        if (firstOutcome.failure) {
            const std::size_t at = blockByteOf(first, firstOutcome.written);
            failure = Failure{at, std::move(*firstOutcome.failure)};
            secondLimit = shareBefore(second, at);
        }
        RunOutcome secondOutcome = writeShare(second, secondLimit);
        if (secondOutcome.failure)
            failure = Failure{blockByteOf(second, secondOutcome.written),
                              std::move(*secondOutcome.failure)};
        if (!failure) return std::nullopt;

        if (failure->met.error == error::kDiskFull) {
            // Both files may draw on one disk's free space, which the first write may have taken
            // for pages that come after the second file's. Both go back to the block's start, and
            // the block goes out again in the order of the document: the disk then fills at the
            // byte where it would have filled.
            if (auto takeBackFailure = takeBack(kOddSlot, 0, *failure)) return takeBackFailure;
            if (auto takeBackFailure = takeBack(kEvenSlot, 0, *failure)) {
                // The odd file is back at the block's start already: its pages before the
                // failure go out again, into the room its take-back freed, so that nothing
                // written before the failure is lost.
                writeShare(kOddSlot, shareBefore(kOddSlot, failure->at));
                return takeBackFailure;
            }
            return writeInOrder();
        }
        if (failure->met.slot == second)
            if (const auto takeBackFailure =
                    takeBack(first, shareBefore(first, failure->at), *failure))
                return takeBackFailure;
        return failure;
    }

    // Reads what the slot's file holds where this block's share will go. False where that cannot
    // be put back later: not a regular file, or old bytes that cannot be read.
    bool rememberBeforeWriting(int slot) {
        Share& share = shareOf(slot);
        share.start = slots_.position(slot);
        share.oldLength = slots_.knownLength(slot);
        share.canTakeBack = slots_.isRegularFile(slot);
        const std::int64_t end = share.start + static_cast<std::int64_t>(share.size);
        const std::int64_t overlap = std::min(end, share.oldLength) - share.start;
        if (share.canTakeBack && overlap > 0)
            share.canTakeBack = !slots_.readAt(
                slot, share.start, std::span(share.old, static_cast<std::size_t>(overlap)));
        return share.canTakeBack;
    }

    // Puts the slot's file back as it was after its first `keep` bytes of this block. A take-back
    // that fails leaves bytes in the file that byte-at-a-time copying would not have written:
    // that is what gets reported, as a failure of the write that failed.
    std::optional<Failure> takeBack(int slot, std::size_t keep, const Failure& failed) {
        const Share& share = shareOf(slot);
        const std::int64_t from = share.start + static_cast<std::int64_t>(keep);
        const std::int64_t to = slots_.position(slot);
        if (from >= to) return std::nullopt;
        // The cut first: on a full disk it frees what the put-back may need.
        if (to > share.oldLength)
            if (auto met = slots_.truncateTo(slot, std::max(from, share.oldLength)))
                return asFailedWrite(failed, *met);
        const std::int64_t restoredEnd = std::min(to, share.oldLength);
        if (restoredEnd > from)
            if (auto met = slots_.writeAt(
                    slot, from,
                    std::span<const std::uint8_t>(share.old + (from - share.start),
                                                  static_cast<std::size_t>(restoredEnd - from))))
                return asFailedWrite(failed, *met);
        slots_.setPosition(slot, from);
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

    FileSlots& slots_;
    SplitEvents& events_;
    PageTally& tally_;
    int current_ = kOddSlot;  // the output that the block's first page goes to

    SplitBuffers buffers_;
    Share odd_;
    Share even_;
    std::size_t pages_ = 0;
    std::size_t size_ = 0;
    int firstSlot_ = kOddSlot;
};

}  // namespace

void splitPages(FileSlots& slots, SplitEvents& events, PageTally& tally) {
    atPlace(Place::SplitBuffers);
    BlockSplitter splitter(slots, events, tally);
    splitter.run();
}

}  // namespace morvane

#include "split/page_splitter.hpp"

#include <sys/uio.h>
#include <algorithm>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "errors/termination.hpp"
#include "screen/text_screen.hpp"
#include "split/file_slots.hpp"
#include "split/page_breaks.hpp"
#include "split/progress_texts.hpp"

namespace morvane {

namespace {

constexpr int kDocument = 1;
constexpr int kOdd = slotOf(Output::Odd);
constexpr int kEven = slotOf(Output::Even);
constexpr std::uint8_t kFormFeed = 12;
constexpr std::string_view kBlanks =
    "                                                                                ";

Place writePlace(int slot) { return slot == kOdd ? Place::SplitWriteOdd : Place::SplitWriteEven; }
int otherOutput(int slot) { return slot == kOdd ? kEven : kOdd; }

// Where the writes of a block stopped: the byte of the block that could not be written, the slot
// it was going to, and the error it met.
struct Failure {
    std::size_t at;
    int slot;
    std::uint16_t error;
};

// The document is read a block at a time and cut into pages in memory; each output's share of a
// block goes to its file in one gathered write. Page breaks are shown once the bytes before them
// are in their files, so an error leaves the files and the screen where byte-at-a-time copying
// would.
class BlockSplitter {
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr std::size_t kCopiedBelow = 2048;

    BlockSplitter(FileSlots& slots, TextScreen& screen, SplitState& state,
                  const std::function<void()>& busyFrame)
        : slots_(slots), screen_(screen), state_(state), busyFrame_(busyFrame) {
        try {
            block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
            undo_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
            oddStaging_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
            evenStaging_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
            ends_.reserve(1024);
            oddPieces_.reserve(512);
            evenPieces_.reserve(512);
        } catch (const std::bad_alloc&) {
            raiseError(error::kOutOfMemory);
        }
    }

    void run() {
        const bool outputsShareFile = slots_.sameFile(kOdd, kEven);
        for (;;) {
            atPlace(Place::SplitRead);
            const std::size_t size =
                slots_.readBlock(kDocument, std::span(block_.get(), kBlockSize));
            if (size == 0) break;
            cutIntoPages(size);
            const std::optional<Failure> failure = outputsShareFile ? writeInOrder() : writeBoth();
            if (failure) {
                atPlace(Place::SplitRefresh);
                showPageBreaks(screen_, state_, pageBreaksBefore(failure->at));
                atPlace(writePlace(failure->slot));
                slots_.failWrite(failure->slot, failure->error);
            }
            atPlace(Place::SplitRefresh);
            const std::size_t breaks = pageBreaksBefore(size);
            showPageBreaks(screen_, state_, breaks);
            state_.formFeeds += breaks;
            state_.endsInsidePage = block_[size - 1] != kFormFeed;
            if (busyFrame_) busyFrame_();
            checkTermination();
        }
        atPlace(Place::SplitCut);
        slots_.cutAtPosition(kOdd);
        slots_.cutAtPosition(kEven);
    }

private:
    // Page i of the block is bytes ends_[i-1] to ends_[i]; the pages go to the two outputs in
    // turn, starting with firstSlot_.
    void cutIntoPages(std::size_t size) {
        ends_.clear();
        size_ = size;
        firstSlot_ = slotOf(state_.currentTag);
        oddSize_ = 0;
        evenSize_ = 0;
        oddPieces_.clear();
        evenPieces_.clear();
        oddStaged_ = 0;
        evenStaged_ = 0;
        int slot = firstSlot_;
        std::size_t start = 0;
        while (start < size) {
            const void* formFeed = std::memchr(block_.get() + start, kFormFeed, size - start);
            const std::size_t end =
                formFeed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(formFeed) -
                                                    block_.get()) +
                               1
                         : size;
            addPiece(slot, start, end - start);
            ends_.push_back(static_cast<std::uint32_t>(end));
            slot = otherOutput(slot);
            start = end;
        }
    }

    // A long page is written from the block where it lies; short ones are copied together first,
    // since the system handles a few long pieces much faster than thousands of short ones.
    void addPiece(int slot, std::size_t start, std::size_t length) {
        std::vector<iovec>& list = slot == kOdd ? oddPieces_ : evenPieces_;
        std::size_t& size = slot == kOdd ? oddSize_ : evenSize_;
        std::uint8_t* staging = (slot == kOdd ? oddStaging_ : evenStaging_).get();
        if (length >= kCopiedBelow) {
            list.push_back({block_.get() + start, length});
        } else {
            std::size_t& staged = slot == kOdd ? oddStaged_ : evenStaged_;
            std::memcpy(staging + staged, block_.get() + start, length);
            if (!list.empty() &&
                static_cast<std::uint8_t*>(list.back().iov_base) + list.back().iov_len ==
                    staging + staged)
                list.back().iov_len += length;
            else
                list.push_back({staging + staged, length});
            staged += length;
        }
        size += length;
    }

    int slotOfPage(std::size_t page) const {
        return page % 2 == 0 ? firstSlot_ : otherOutput(firstSlot_);
    }
    std::size_t pageStart(std::size_t page) const { return page == 0 ? 0 : ends_[page - 1]; }

    // Form feeds of the block that lie before byte `at`; each has been written when `at` fails.
    std::size_t pageBreaksBefore(std::size_t at) const {
        std::size_t breaks = 0;
        for (std::size_t page = 0; page < ends_.size() && ends_[page] <= at; ++page)
            if (block_[ends_[page] - 1] == kFormFeed) ++breaks;
        return breaks;
    }

    // How many of the slot's bytes in this block come before block byte `at`.
    std::size_t shareBefore(int slot, std::size_t at) const {
        std::size_t share = 0;
        for (std::size_t page = 0; page < ends_.size() && pageStart(page) < at; ++page)
            if (slotOfPage(page) == slot)
                share += std::min<std::size_t>(ends_[page], at) - pageStart(page);
        return share;
    }

    // The block byte that the slot's n-th byte of this block is.
    std::size_t blockByteOf(int slot, std::size_t n) const {
        for (std::size_t page = 0; page < ends_.size(); ++page) {
            if (slotOfPage(page) != slot) continue;
            const std::size_t length = ends_[page] - pageStart(page);
            if (n < length) return pageStart(page) + n;
            n -= length;
        }
        return size_;
    }

    std::span<const iovec> pieces(int slot) const {
        return slot == kOdd ? oddPieces_ : evenPieces_;
    }
    std::size_t pendingSize(int slot) const { return slot == kOdd ? oddSize_ : evenSize_; }

    // Both outputs on one file: their runs must reach it in the order of the document.
    std::optional<Failure> writeInOrder() {
        for (std::size_t page = 0; page < ends_.size(); ++page) {
            const int slot = slotOfPage(page);
            const std::size_t start = pageStart(page);
            const RunOutcome outcome = slots_.writeRun(
                slot, std::span<const std::uint8_t>(block_.get() + start, ends_[page] - start));
            if (outcome.error != 0) return Failure{start + outcome.written, slot, outcome.error};
        }
        return std::nullopt;
    }

    // Two files: one run each. The first file written may get bytes that lie after a failure of
    // the second; those are taken back, so the files hold what they would have held. Where they
    // could not be taken back (old bytes that cannot be read, a device), the pages go out in order.
    std::optional<Failure> writeBoth() {
        const int first = slots_.isRegularFile(kOdd) || !slots_.isRegularFile(kEven) ? kOdd : kEven;
        const int second = otherOutput(first);
        rememberBeforeWriting(first);
        if (!undoValid_) return writeInOrder();

        const RunOutcome firstOutcome =
            slots_.writeGathered(first, pieces(first), pendingSize(first));
        std::size_t secondShare = pendingSize(second);
        std::optional<Failure> failure;
        if (firstOutcome.error != 0) {
            const std::size_t at = blockByteOf(first, firstOutcome.written);
            failure = Failure{at, first, firstOutcome.error};
            secondShare = shareBefore(second, at);
        }
        const RunOutcome secondOutcome = slots_.writeGathered(second, pieces(second), secondShare);
        if (secondOutcome.error != 0) {
            const std::size_t at = blockByteOf(second, secondOutcome.written);
            takeBack(first, shareBefore(first, at));
            failure = Failure{at, second, secondOutcome.error};
        }
        return failure;
    }

    void rememberBeforeWriting(int slot) {
        undoStart_ = slots_.position(slot);
        undoLength_ = slots_.knownLength(slot);
        undoValid_ = slots_.isRegularFile(slot);
        const std::int64_t end = undoStart_ + static_cast<std::int64_t>(pendingSize(slot));
        const std::int64_t overlap = std::min(end, undoLength_) - undoStart_;
        if (undoValid_ && overlap > 0)
            undoValid_ = slots_.readAt(slot, undoStart_,
                                       std::span(undo_.get(), static_cast<std::size_t>(overlap)));
    }

    // Puts the slot's file back as it was after its first `keep` bytes of this block.
    void takeBack(int slot, std::size_t keep) {
        const std::int64_t from = undoStart_ + static_cast<std::int64_t>(keep);
        const std::int64_t to = slots_.position(slot);
        if (from >= to || !undoValid_) return;
        const std::int64_t restoredEnd = std::min(to, undoLength_);
        if (restoredEnd > from)
            slots_.writeAt(
                slot, from,
                std::span<const std::uint8_t>(undo_.get() + (from - undoStart_),
                                              static_cast<std::size_t>(restoredEnd - from)));
        if (to > undoLength_) slots_.truncateTo(slot, std::max(from, undoLength_));
        slots_.setPosition(slot, from);
    }

    FileSlots& slots_;
    TextScreen& screen_;
    SplitState& state_;
    const std::function<void()>& busyFrame_;

    std::unique_ptr<std::uint8_t[]> block_;
    std::unique_ptr<std::uint8_t[]> undo_;
    std::vector<std::uint32_t> ends_;
    // Each output's pages of the block, written from the block itself.
    std::vector<iovec> oddPieces_;
    std::vector<iovec> evenPieces_;
    std::unique_ptr<std::uint8_t[]> oddStaging_;
    std::unique_ptr<std::uint8_t[]> evenStaging_;
    std::size_t oddStaged_ = 0;
    std::size_t evenStaged_ = 0;
    std::size_t size_ = 0;
    int firstSlot_ = kOdd;
    std::size_t oddSize_ = 0;
    std::size_t evenSize_ = 0;
    std::int64_t undoStart_ = 0;
    std::int64_t undoLength_ = 0;
    bool undoValid_ = false;
};

}  // namespace

void splitPages(FileSlots& slots, TextScreen& screen, SplitState& state,
                const std::function<void()>& busyFrame) {
    BlockSplitter splitter(slots, screen, state, busyFrame);
    splitter.run();
}

void refreshProgress(TextScreen& screen, SplitState& state) {
    screen.moveCursor(10, 25);
    screen.printItem(kOutputToText);
    screen.printItem(state.currentTag == Output::Odd ? state.oddName : state.evenName);
    // Nothing of a longer name shown before may stay on the row.
    if (const int column = screen.cursorColumn(); column <= TextScreen::kColumns)
        screen.putText(
            kBlanks.substr(0, static_cast<std::size_t>(TextScreen::kColumns + 1 - column)));
    screen.endLine();
    screen.moveCursor(11, 25);
    screen.setColours(11, 0);
    screen.printItem(kNowWritingText);
    screen.printInteger(state.pageCounter);
    screen.endLine();
    // Past 32767 the counter wraps to -32768, as a 16-bit count does.
    state.pageCounter =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(state.pageCounter) + 1u);
}

}  // namespace morvane

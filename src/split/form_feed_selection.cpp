#include "split/form_feed_selection.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "errors/termination.hpp"
#include "files/aligned_bytes.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "split/form_feed.hpp"

namespace morvane {

namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr int kFirstScratch = 1;   // one copy of the pages chosen
constexpr int kSecondScratch = 2;  // every copy, in the window

// Pages going to a scratch slot, gathered into blocks. A page left without its form feed (the
// last of a document that has none there) is ended only when another page comes after it.
class PageWriter {
public:
    PageWriter(FileSlots& slots, int slot) : slots_(slots), slot_(slot), buffer_(kBlock) {}

    void beginPage() {
        if (unended_) put(std::span(&kFormFeed, 1));
        unended_ = false;
        ++pages_;
    }
    void put(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const std::size_t now = std::min(bytes.size(), kBlock - used_);
            std::memcpy(buffer_.data() + used_, bytes.data(), now);
            used_ += now;
            bytes = bytes.subspan(now);
            if (used_ == kBlock) flush();
        }
    }
    void leftUnended() { unended_ = true; }
    void emptyPage() {
        beginPage();
        put(std::span(&kFormFeed, 1));
    }
    void flush() {
        const RunOutcome outcome =
            slots_.writeRun(slot_, std::span<const std::uint8_t>(buffer_.data(), used_));
        if (outcome.failure) slots_.failWrite(*outcome.failure);
        used_ = 0;
    }
    std::uint64_t pages() const { return pages_; }

private:
    FileSlots& slots_;
    int slot_;
    AlignedBytes buffer_;
    std::size_t used_ = 0;
    bool unended_ = false;
    std::uint64_t pages_ = 0;
};

// Reads the slot from its position to its end, page by page as the split counts them (a page
// ends with its form feed; bytes after the last one are one page more), and writes to `to` the
// pages that keep(page) takes, numbered from 0. Returns how many pages there were.
template <class Keep, class AfterBlock>
PageTally copyPages(FileSlots& from, int slot, PageWriter& to, AlignedBytes& block, Keep&& keep,
                    AfterBlock&& afterBlock) {
    PageTally tally;
    bool inPage = false;
    bool kept = false;
    for (;;) {
        const std::size_t got = from.readBlock(slot, std::span(block.data(), kBlock));
        if (got == 0) break;
        std::span<const std::uint8_t> rest(block.data(), got);
        while (!rest.empty()) {
            if (!inPage) {
                inPage = true;
                kept = keep(tally.formFeeds);
                if (kept) to.beginPage();
            }
            const void* feed = std::memchr(rest.data(), kFormFeed, rest.size());
            const std::size_t length =
                feed == nullptr ? rest.size()
                                : static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) -
                                                           rest.data()) +
                                      1;
            if (kept) to.put(rest.first(length));
            if (feed != nullptr) {
                inPage = false;
                ++tally.formFeeds;
            }
            rest = rest.subspan(length);
        }
        afterBlock(from.position(slot), got);
        checkTermination();
    }
    if (inPage) {
        tally.endsInsidePage = true;
        if (kept) to.leftUnended();
    }
    return tally;
}

// Whether the sheet that the sequence's page `index` lies on is in the window.
bool inWindow(const PageSelection& selection, std::uint64_t index) {
    const std::uint64_t sheet = index / 2;
    return sheet >= selection.firstSheet && sheet < selection.endSheet;
}

// The document's pages that --pages takes, asked for in ascending order.
class RangeWalk {
public:
    explicit RangeWalk(const std::vector<PageRange>& ranges) : ranges_(ranges) {}
    bool takes(std::uint64_t page) {
        if (ranges_.empty()) return true;
        const std::uint64_t number = page + 1;
        while (next_ < ranges_.size() && ranges_[next_].last < number) ++next_;
        return next_ < ranges_.size() && ranges_[next_].first <= number;
    }

private:
    const std::vector<PageRange>& ranges_;
    std::size_t next_ = 0;
};

}  // namespace

FormFeedSelected selectFormFeedPages(FileSlots& document, FileSlots& scratch,
                                     const std::function<void(int slot)>& openScratch,
                                     const PageSelection& selection, SplitEvents& events) {
    const std::uint32_t copies = std::max<std::uint32_t>(selection.copies, 1);
    AlignedBytes block(kBlock);
    openScratch(kFirstScratch);
    PageWriter chosen(scratch, kFirstScratch);
    RangeWalk walk(selection.ranges);
    std::uint64_t selected = 0;
    const PageTally read = copyPages(
        document, kDocumentSlot, chosen, block,
        [&](std::uint64_t page) {
            if (!walk.takes(page)) return false;
            const std::uint64_t index = selected++;
            return copies > 1 || inWindow(selection, index);
        },
        [&](std::int64_t position, std::size_t size) { events.blockDone(position, size); });
    chosen.flush();

    const std::uint64_t documentPages = read.pages();
    const PageSequence sequence(selection, documentPages);
    FormFeedSelected result{{documentPages, sequence.wholeSize(), sequence.clipped()},
                            read,
                            chosen.pages(),
                            kFirstScratch};
    if (copies == 1) return result;

    openScratch(kSecondScratch);
    PageWriter sequenced(scratch, kSecondScratch);
    const std::uint64_t copyLength = selected + selected % 2;
    for (std::uint32_t copy = 0; copy < copies; ++copy) {
        const std::uint64_t start = std::uint64_t{copy} * copyLength;
        const bool last = copy + 1 == copies;
        const std::uint64_t end = start + (last ? selected : copyLength);
        // A copy with no sheet in the window is not read at all.
        if (end == start || (end - 1) / 2 < selection.firstSheet || start / 2 >= selection.endSheet)
            continue;
        scratch.setPosition(kFirstScratch, 0);
        copyPages(
            scratch, kFirstScratch, sequenced, block,
            [&](std::uint64_t page) { return inWindow(selection, start + page); },
            [](std::int64_t, std::size_t) {});
        if (!last && selected % 2 == 1 && inWindow(selection, start + selected))
            sequenced.emptyPage();
    }
    sequenced.flush();
    result.pages = sequenced.pages();
    result.slot = kSecondScratch;
    return result;
}

}  // namespace morvane

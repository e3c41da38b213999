#include "split/reversed_pages.hpp"

#include <sys/uio.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/aligned_bytes.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "split/form_feed.hpp"
#include "split/gather_writer.hpp"
#include "split/page_dealing.hpp"
#include "split/window_read_ahead.hpp"

namespace morvane {

namespace {

constexpr std::size_t kWindowSize = 2 * 1024 * 1024;
// Where the short pages are copied; also the buffer a page that the window does not hold whole
// is read through.
constexpr std::size_t kStagingSize = 256 * 1024;
// Pieces gathered before they are written, within what one pwritev takes.
constexpr std::size_t kGathered = 1024;
// And the bytes: one write of more than the splitter's block took longer here than two of it.
constexpr std::size_t kGatheredBytes = 512 * 1024;

class ReverseWriter {
public:
    ReverseWriter(const ReversedEven& job, const std::function<void()>& busy)
        : job_(job), busy_(busy) {
        try {
            pieces_.resize(kGathered);
        } catch (const std::bad_alloc&) {
            raiseError(error::kOutOfMemory);
        }
        gathered_.pieces = pieces_.data();
        gathered_.staging = staging_.data();
        windowStart_ = windowEnd_ = job.size;
    }

    void run() {
        if (job_.pad && job_.pages % 2 == 1) stageFormFeeds(1);
        std::int64_t end = job_.size;
        // Page 1 is never written here, so where it begins is never looked for.
        for (std::uint64_t page = job_.pages; page >= 2;) {
            if (const std::uint64_t single = singleFormFeedsEndingAt(end, page - 1)) {
                stageFormFeeds(page / 2 - (page - single) / 2);  // the even pages among them
                end -= static_cast<std::int64_t>(single);
                page -= single;
                continue;
            }
            const std::int64_t start = pageStart(end);
            if (page % 2 == 0) {
                add(start, end);
                // The last page moves to the front: a form feed keeps what follows off its sheet.
                if (page == job_.pages && job_.endsInsidePage && job_.pages >= 4) stageFormFeeds(1);
            }
            end = start;
            --page;
        }
        writer_.flush();
        job_.even.cutAtPosition(kEvenSlot);
    }

private:
    // How many pages of a single form feed end at `end`, `end` - 1, ... in the window, up to
    // `most`: with dense form feeds, looking for each page's start is most of the cost. Each such
    // page has a form feed just before it, so in a run of form feeds all but the first are pages
    // of their own; the run is measured eight bytes at a time.
    std::uint64_t singleFormFeedsEndingAt(std::int64_t end, std::uint64_t most) const {
        if (end - 2 < windowStart_ || end > windowEnd_) return 0;
        constexpr std::uint64_t kEightFormFeeds = 0x0101010101010101ULL * kFormFeed;
        const std::uint8_t* const window = window_;
        std::size_t above = static_cast<std::size_t>(end - windowStart_);  // the run's top, past it
        std::uint64_t run = 0;
        while (above >= 8 && run <= most) {
            std::uint64_t eight;
            std::memcpy(&eight, window + above - 8, sizeof eight);
            if (eight != kEightFormFeeds) break;
            run += 8;
            above -= 8;
        }
        while (above >= 1 && window[above - 1] == kFormFeed && run <= most) {
            ++run;
            --above;
        }
        return run == 0 ? 0 : std::min(most, run - 1);
    }

    // Where the page that ends at `end` begins: after the last form feed before its last byte.
    std::int64_t pageStart(std::int64_t end) {
        std::int64_t searchEnd = end - 1;
        for (;;) {
            if (searchEnd <= 0) return 0;
            if (searchEnd <= windowStart_) loadWindowBefore(windowStart_);
            const std::uint8_t* const window = window_;
            const std::size_t length = static_cast<std::size_t>(searchEnd - windowStart_);
            if (const void* found = ::memrchr(window, kFormFeed, length))
                return windowStart_ + (static_cast<const std::uint8_t*>(found) - window) + 1;
            searchEnd = windowStart_;
        }
    }

    // The window before the one in use: read ahead while the one in use was written from, where
    // a thread can be had.
    void loadWindowBefore(std::int64_t end) {
        writer_.flush();  // pieces may point into the window
        busy();
        const std::int64_t start = std::max<std::int64_t>(0, end - std::int64_t{kWindowSize});
        const std::size_t length = static_cast<std::size_t>(end - start);
        if (ahead_.asked(start, length) && ahead_.take())
            current_ = 1 - current_;
        else
            readExactly(start, std::span(windows_[current_].data(), length));
        window_ = windows_[current_].data();
        windowStart_ = start;
        windowEnd_ = end;
        // Page 1 needs no window: the scan stops at page 2, which ends after the first window.
        if (ahead_.running() && start > 0) {
            const std::int64_t before =
                std::max<std::int64_t>(0, start - std::int64_t{kWindowSize});
            ahead_.ask(before, std::span(windows_[1 - current_].data(),
                                         static_cast<std::size_t>(start - before)));
        }
    }

    void readExactly(std::int64_t at, std::span<std::uint8_t> into) {
        job_.document.setPosition(kDocumentSlot, at);
        for (std::size_t got = 0; got < into.size();) {
            const std::size_t now = job_.document.readBlock(kDocumentSlot, into.subspan(got));
            // The document has become shorter since the forward pass read it.
            if (now == 0) job_.document.fail(kDocumentSlot, FileStep::Read, error::kInputPastEnd);
            got += now;
        }
    }

    void add(std::int64_t start, std::int64_t end) {
        const std::size_t length = static_cast<std::size_t>(end - start);
        const bool inWindow = start >= windowStart_ && end <= windowEnd_;
        if (length < kCopiedBelow) {
            std::uint8_t* const to = writer_.stagingFor(length);
            if (inWindow)
                std::memcpy(to, window_ + (start - windowStart_), length);
            else
                readExactly(start, std::span(to, length));
            writer_.staged(length);
        } else if (inWindow) {
            writer_.add({window_ + (start - windowStart_), length});
        } else {
            writeLongPage(start, end);
        }
    }

    // A page that the window does not hold whole, read again a staging's worth at a time.
    void writeLongPage(std::int64_t start, std::int64_t end) {
        writer_.flush();
        for (std::int64_t at = start; at < end;) {
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::int64_t>(end - at, kStagingSize));
            readExactly(at, std::span(writer_.stagingFor(length), length));
            writer_.staged(length);
            writer_.flush();
            at += static_cast<std::int64_t>(length);
            busy();
        }
    }

    void stageFormFeeds(std::uint64_t count) {
        while (count > 0) {
            std::uint8_t* const to = writer_.stagingFor(1);
            const std::size_t now =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, writer_.stagingLeft()));
            std::memset(to, kFormFeed, now);
            writer_.staged(now);
            count -= now;
        }
    }

    // Between blocks, with everything before written: the place where a signal may end it.
    void busy() {
        if (busy_) busy_();
        checkTermination();
    }

    const ReversedEven& job_;
    const std::function<void()>& busy_;
    AlignedBytes windows_[2] = {AlignedBytes(kWindowSize), AlignedBytes(kWindowSize)};
    int current_ = 0;                 // the window in use
    std::uint8_t* window_ = nullptr;  // its bytes
    AlignedBytes staging_{kStagingSize};
    std::int64_t windowStart_ = 0;
    std::int64_t windowEnd_ = 0;
    std::vector<iovec> pieces_;
    OutputShare gathered_;
    GatherWriter writer_{job_.even, kEvenSlot, gathered_, kGathered, kStagingSize, kGatheredBytes};
    WindowReadAhead ahead_{job_.document};  // last: it ends before the windows it reads into
};

}  // namespace

void writeEvenPagesReversed(const ReversedEven& job, const std::function<void()>& busy) {
    ReverseWriter writer(job, busy);
    writer.run();
}

}  // namespace morvane

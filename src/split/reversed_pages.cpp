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

namespace morvane {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
// Pieces gathered before they are written, within what one pwritev takes.
constexpr std::size_t kGathered = 1024;

class ReverseWriter {
public:
    ReverseWriter(const ReversedEven& job, const std::function<void()>& busy)
        : job_(job), busy_(busy) {
        try {
            pieces_.reserve(kGathered);
        } catch (const std::bad_alloc&) {
            raiseError(error::kOutOfMemory);
        }
        windowStart_ = windowEnd_ = job.size;
    }

    void run() {
        if (job_.pad && job_.pages % 2 == 1) addFormFeed();
        std::int64_t end = job_.size;
        for (std::uint64_t page = job_.pages; page >= 1; --page) {
            const std::int64_t start = pageStart(end);
            if (page % 2 == 0) {
                add(start, end);
                // The last page moves to the front: a form feed keeps what follows off its sheet.
                if (page == job_.pages && job_.endsInsidePage && job_.pages >= 4) addFormFeed();
            }
            end = start;
        }
        flush();
        job_.even.cutAtPosition(kEvenSlot);
    }

private:
    // Where the page that ends at `end` begins: after the last form feed before its last byte.
    std::int64_t pageStart(std::int64_t end) {
        std::int64_t searchEnd = end - 1;
        for (;;) {
            if (searchEnd <= 0) return 0;
            if (searchEnd <= windowStart_) loadWindowBefore(windowStart_);
            const std::size_t length = static_cast<std::size_t>(searchEnd - windowStart_);
            if (const void* found = ::memrchr(window_.data(), kFormFeed, length))
                return windowStart_ + (static_cast<const std::uint8_t*>(found) - window_.data()) +
                       1;
            searchEnd = windowStart_;
        }
    }

    void loadWindowBefore(std::int64_t end) {
        flush();
        busy();
        const std::int64_t start = std::max<std::int64_t>(0, end - std::int64_t{kBlockSize});
        readExactly(start, std::span(window_.data(), static_cast<std::size_t>(end - start)));
        windowStart_ = start;
        windowEnd_ = end;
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
        if (start >= windowStart_ && end <= windowEnd_) {
            addPiece(window_.data() + (start - windowStart_),
                     static_cast<std::size_t>(end - start));
            return;
        }
        // A page longer than what the window holds is copied through a buffer of its own.
        flush();
        for (std::int64_t at = start; at < end;) {
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::int64_t>(end - at, kBlockSize));
            readExactly(at, std::span(copy_.data(), length));
            write(std::span(copy_.data(), length));
            at += static_cast<std::int64_t>(length);
            busy();
        }
    }

    void addFormFeed() { addPiece(&kFormFeedByte, 1); }

    void addPiece(const std::uint8_t* bytes, std::size_t length) {
        if (pieces_.size() == kGathered) flush();
        pieces_.push_back({const_cast<std::uint8_t*>(bytes), length});
        gatheredSize_ += length;
    }

    void flush() {
        if (pieces_.empty()) return;
        const RunOutcome outcome = job_.even.writeGathered(kEvenSlot, pieces_, gatheredSize_);
        if (outcome.failure) job_.even.failWrite(*outcome.failure);
        pieces_.clear();
        gatheredSize_ = 0;
    }

    void write(std::span<const std::uint8_t> bytes) {
        const RunOutcome outcome = job_.even.writeRun(kEvenSlot, bytes);
        if (outcome.failure) job_.even.failWrite(*outcome.failure);
    }

    // Between blocks, with everything before written: the place where a signal may end it.
    void busy() {
        if (busy_) busy_();
        checkTermination();
    }

    static constexpr std::uint8_t kFormFeedByte = kFormFeed;

    const ReversedEven& job_;
    const std::function<void()>& busy_;
    AlignedBytes window_{kBlockSize};
    AlignedBytes copy_{kBlockSize};
    std::int64_t windowStart_ = 0;
    std::int64_t windowEnd_ = 0;
    std::vector<iovec> pieces_;
    std::size_t gatheredSize_ = 0;
};

}  // namespace

void writeEvenPagesReversed(const ReversedEven& job, const std::function<void()>& busy) {
    ReverseWriter writer(job, busy);
    writer.run();
}

}  // namespace morvane

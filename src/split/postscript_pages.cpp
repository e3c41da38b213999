#include "split/postscript_pages.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "errors/termination.hpp"
#include "files/aligned_bytes.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "split/gather_writer.hpp"
#include "split/postscript_layout.hpp"

namespace morvane {

namespace {

constexpr std::size_t kBlock = 256 * 1024;

class PostScriptSplit {
public:
    PostScriptSplit(FileSlots& slots, SplitEvents& events, const PageChoice& choice)
        : slots_(slots), events_(events), choice_(choice), block_(kBlock) {}

    WholeSplit run() {
        const PostScriptLayout layout = scan();
        scanned_ = layout.length;
        if (layout.pages.empty())
            throw UnsplittableDocument{
                "PostScript without page comments (%%Page:), so its pages cannot be told apart",
                "give --format=formfeed to send it whole to ODD, or make it again with page "
                "comments (ps2ps IN OUT does)",
                "print it on one side with lp as one job, or make it again with page comments "
                "(ps2ps IN OUT does)"};
        const bool turned = choice_.turnEven.forShape(layout.wide);
        const OutputPages odd(Output::Odd, layout.pages.size(), choice_);
        const PageSequence& sequence = odd.sequence();
        WholeSplit done{sequence.size(), choice_.pad && sequence.size() % 2 == 1, std::nullopt,
                        layout.wide, turned};
        done.taken = {sequence.documentPages(), sequence.wholeSize(), sequence.clipped()};
        // Nothing taken: no output, not even the document's prolog and trailer.
        if (sequence.size() > 0) {
            write(slotOf(Output::Odd), layout, odd, false, choice_.numberSheets);
            write(slotOf(Output::Even), layout,
                  OutputPages(Output::Even, layout.pages.size(), choice_), turned, false);
        }
        finished();
        return done;
    }

private:
    PostScriptLayout scan() {
        PostScriptScanner scanner;
        for (;;) {
            const std::size_t got =
                slots_.readBlock(kDocumentSlot, std::span(block_.data(), kBlock));
            if (got == 0) break;
            scanner.feed(std::span<const std::uint8_t>(block_.data(), got));
            progress(got);
        }
        return scanner.finish();
    }

    void write(int slot, const PostScriptLayout& layout, const OutputPages& pages, bool turned,
               bool numbered) {
        // Everything is copied into the block, which goes out each time it is full.
        iovec pieces[2];
        OutputShare gathered{pieces, 0, block_.data(), 0, 0};
        GatherWriter writer(slots_, slot, gathered, std::size(pieces), kBlock, kBlock,
                            [this](std::size_t bytes) { progress(bytes); });
        const auto take = [&](const OutputPiece& piece) {
            if (!piece.text.empty()) {
                writer.put(std::span(reinterpret_cast<const std::uint8_t*>(piece.text.data()),
                                     piece.text.size()));
                return;
            }
            std::uint64_t offset = piece.offset;
            std::uint64_t left = piece.length;
            while (left > 0) {
                const std::span<std::uint8_t> room = writer.stagingRoom();
                const std::size_t count = copyOut(
                    offset, static_cast<std::size_t>(std::min<std::uint64_t>(left, room.size())),
                    room.data());
                writer.staged(count);
                offset += count;
                left -= count;
            }
        };
        SheetAt sheetAt;
        if (numbered) sheetAt = [&pages](std::size_t i) { return pages.sheetOf(i) + 1; };
        planPostScriptOutput(
            layout, pages.size(), [&](std::size_t i) { return pages[i]; }, take, turned, sheetAt);
        writer.flush();
    }

    // Up to `most` bytes of the document from `offset`, copied to `to` from the window, which
    // is read first where it does not hold the first of them. A page's label and its body, and
    // the next page of an output, mostly lie in one window: a read for each piece cost more
    // than the copies.
    std::size_t copyOut(std::uint64_t offset, std::size_t most, std::uint8_t* to) {
        if (offset < windowStart_ || offset >= windowStart_ + windowLength_) {
            // Reversed pages come from the end backwards: the window then ends where the one
            // before began, or half a window past the piece when it lies further back, with room
            // for the rest of its page.
            std::uint64_t start = offset;
            if (offset < windowStart_) {
                const std::uint64_t end =
                    std::min<std::uint64_t>(windowStart_, offset + kBlock / 2);
                start = end > kBlock ? end - kBlock : 0;
            }
            // Every piece lies within the length scanned.
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, scanned_ - start));
            if (auto failure = slots_.readAt(kDocumentSlot, static_cast<std::int64_t>(start),
                                             std::span(window_.data(), count)))
                raiseFailure(*failure);
            windowStart_ = start;
            windowLength_ = count;
        }
        const std::size_t at = static_cast<std::size_t>(offset - windowStart_);
        const std::size_t count = std::min(most, windowLength_ - at);
        std::memcpy(to, window_.data() + at, count);
        return count;
    }

    // The work is a scan of the document and about as many bytes again written: the progress
    // counts both as halves of the document.
    void progress(std::size_t bytes) {
        // For a document of 1000 bytes the scan ends at 500 and 1000 bytes written bring it to
        // 1000. The head and trailer go to both outputs, so more may be written than was read, and
        // the min holds the position at the length.
        work_ += bytes;
        const std::uint64_t length = static_cast<std::uint64_t>(slots_.knownLength(kDocumentSlot));
        events_.blockDone(static_cast<std::int64_t>(std::min(work_ / 2, length)), bytes);
        checkTermination();
    }

    // A few pages taken write less than was scanned, and the progress stops short of the end
    // unless told that the work is done.
    void finished() {
        const std::uint64_t length = static_cast<std::uint64_t>(slots_.knownLength(kDocumentSlot));
        if (work_ / 2 < length) events_.blockDone(static_cast<std::int64_t>(length), 0);
    }

    FileSlots& slots_;
    SplitEvents& events_;
    const PageChoice& choice_;
    AlignedBytes block_;
    AlignedBytes window_{kBlock};  // the document's bytes from windowStart_
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    std::uint64_t scanned_ = 0;  // the document's length as the scan found it
    std::uint64_t work_ = 0;
};

}  // namespace

WholeSplit splitPostScript(FileSlots& slots, SplitEvents& events, const PageChoice& choice) {
    return PostScriptSplit(slots, events, choice).run();
}

}  // namespace morvane

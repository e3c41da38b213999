// The PostScript page scanner on any bytes: the layout does not depend on how the bytes are fed,
// every offset lies inside the document and in order, and a plan of every page, in order or
// reversed with an empty page and turned, copies only bytes of the document, each stretch inside
// it; sheet numbers on the pages change none of that.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "split/postscript_layout.hpp"
#include "split/whole_documents.hpp"

namespace {

using morvane::OutputPiece;
using morvane::PostScriptLayout;
using morvane::PostScriptScanner;

void require(bool holds) {
    if (!holds) std::abort();
}

PostScriptLayout scanned(std::span<const std::uint8_t> document, std::size_t block) {
    PostScriptScanner scanner;
    for (std::size_t at = 0; at < document.size(); at += block)
        scanner.feed(document.subspan(at, std::min(block, document.size() - at)));
    return scanner.finish();
}

void requireInside(const PostScriptLayout& layout, const std::vector<std::size_t>& pages,
                   bool turned, bool numbered) {
    const std::uint64_t length = layout.length;
    morvane::planPostScriptOutput(
        layout, pages.size(), [&](std::size_t i) { return pages[i]; },
        [&](const OutputPiece& piece) {
            if (!piece.text.empty()) return;
            require(piece.length > 0);
            require(piece.offset <= length && piece.length <= length - piece.offset);
        },
        turned,
        numbered ? morvane::SheetAt([](std::size_t i) { return i + 1; }) : morvane::SheetAt());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the feeds; the rest is the document.
    const std::size_t block = 1 + data[0] % 17;
    const std::span<const std::uint8_t> document(data + 1, size - 1);
    PostScriptLayout whole;
    try {
        whole = scanned(document, document.size() + 1);
    } catch (const morvane::UnsplittableDocument&) {
        return 0;  // past the most pages or counts, however it is fed
    }
    require(scanned(document, block) == whole);

    require(whole.length == document.size());
    require(whole.trailerStart <= whole.length);
    std::uint64_t previous = 0;
    for (const auto& page : whole.pages) {
        require(page.start >= previous && page.start < page.lineEnd() + 1);
        require(page.lineEnd() <= whole.trailerStart);
        require(page.labelStart() + page.labelLength <= page.lineEnd());
        previous = page.lineEnd();
    }
    for (const auto& comment : whole.pagesComments) require(comment.lineEnd <= whole.length);
    // Each page's start ends inside the page, after its own line, and they come in page order.
    std::uint64_t lastPage = 0;
    for (std::size_t at = 0; at < whole.pageStarts.size(); ++at) {
        const morvane::PageStartEnd& start = whole.pageStarts[at];
        require(start.page < whole.pages.size() && (at == 0 || start.page > lastPage));
        const std::uint64_t end = whole.pageStartEnd(start.page);
        require(start.pastTheLine > 0 && end <= whole.length);
        if (start.page + 1 < whole.pages.size()) require(end < whole.pages[start.page + 1].start);
        lastPage = start.page;
    }

    std::vector<std::size_t> inOrder;
    for (std::size_t page = 0; page < whole.pages.size(); ++page) inOrder.push_back(page);
    requireInside(whole, inOrder, false, data[0] % 3 == 0);
    std::vector<std::size_t> reversed(inOrder.rbegin(), inOrder.rend());
    reversed.insert(reversed.begin(), morvane::kBlankPage);
    requireInside(whole, reversed, data[0] % 2 == 1, data[0] % 3 == 1);
    return 0;
}

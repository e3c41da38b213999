// A form-feed document's bytes as printed glyphs, on any bytes: the pages and lines do not depend
// on how the bytes are fed, the pages are those the split counts (one for each form feed, and
// one for the bytes after the last), no page has more lines than it has line feeds (and one
// unfinished), and every glyph is one that WinAnsiEncoding prints.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "print/text_cells.hpp"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

struct Page {
    std::vector<std::string> lines;
    bool operator==(const Page&) const = default;
};

class Recorder final : public morvane::TextCellSink {
public:
    void glyphs(std::span<const std::uint8_t> winAnsi) override {
        for (const std::uint8_t glyph : winAnsi) require(glyph >= 0x20 && glyph != 0x7f);
        line_.append(winAnsi.begin(), winAnsi.end());
    }
    void lineEnd() override {
        page_.lines.push_back(line_);
        line_.clear();
    }
    void pageEnd() override {
        require(line_.empty());
        pages.push_back(page_);
        page_ = {};
    }
    std::vector<Page> pages;

private:
    Page page_;
    std::string line_;
};

std::vector<Page> printed(std::span<const std::uint8_t> document, std::size_t block) {
    Recorder recorder;
    morvane::TextCells cells(recorder);
    for (std::size_t at = 0; at < document.size(); at += block)
        cells.feed(document.subspan(at, std::min(block, document.size() - at)));
    cells.finish();
    return recorder.pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the feeds; the rest is the document.
    const std::size_t block = 1 + data[0] % 13;
    const std::span<const std::uint8_t> document(data + 1, size - 1);
    const std::vector<Page> whole = printed(document, document.size() + 1);
    require(printed(document, block) == whole);

    std::size_t pages = 0;
    std::size_t lineFeeds = 0;
    bool after = false;
    for (const std::uint8_t byte : document) {
        if (byte == '\f') {
            require(pages < whole.size() && whole[pages].lines.size() <= lineFeeds + 1);
            ++pages;
            lineFeeds = 0;
            after = false;
        } else {
            lineFeeds += byte == '\n';
            after = true;
        }
    }
    if (after) {
        require(pages < whole.size() && whole[pages].lines.size() <= lineFeeds + 1);
        ++pages;
    }
    require(pages == whole.size());
    return 0;
}

#pragma once
// The pages of a DSC PostScript document and what each output of its split holds, worked out
// without reading or writing anything: the scanner is fed the document as it is read and says
// where its pages and trailer lie; the plan lists the stretches of the document, and the lines of
// this program's own, that make up one output.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "split/whole_documents.hpp"

namespace morvane {

// A page comment as offsets into the document, 16 bytes whatever its label, so that a document of
// millions of pages takes little memory: the label is copied from the document when an output is
// written.
struct PostScriptPage {
    std::uint64_t start = 0;  // the %%Page: line's first byte
    // Up to just past the comment's text, before its line end: 48 bits reach past any file.
    std::uint64_t lineLength : 48 = 0;
    // The label as written ("3", "(iv)", "ii") lies this far into the line, for this many bytes:
    // within the line's first 256, as any label looked for. None when the line has none.
    std::uint64_t labelFrom : 8 = 0;
    std::uint64_t labelLength : 8 = 0;

    std::uint64_t lineEnd() const { return start + lineLength; }
    std::uint64_t labelStart() const { return start + labelFrom; }

    friend bool operator==(const PostScriptPage&, const PostScriptPage&) = default;
};

// The most pages a PostScript document may have: their list then takes some 160 MiB. And the
// most %%Pages: comments it may have where they are rewritten: a document has one or two.
inline constexpr std::size_t kMostPostScriptPages = 10'000'000;
inline constexpr std::size_t kMostPagesComments = 10'000;

struct PagesComment {
    std::uint64_t start = 0;
    std::uint64_t lineEnd = 0;  // just past the comment's text, before its line end
    bool atEnd = false;         // %%Pages: (atend)
    std::string rest;           // what follows the count, as the " 1" of "%%Pages: 9 1"

    friend bool operator==(const PagesComment&, const PagesComment&) = default;
};

// Where a page's own start ends, when later than its %%Page: line: past its other page comments
// (%%PageBoundingBox:, %%PageOrientation: ...) and its %%BeginPageSetup ... %%EndPageSetup, just
// before the line end of the last of them. A transform of the whole page goes there: after
// whatever sets up the page device, which would undo one put before it.
// 8 bytes, beside the pages' 16 where every page has a setup; a start that ends further than
// 4 GiB past the line is taken to end with it.
struct PageStartEnd {
    std::uint32_t page = 0;         // an index into the pages, which are fewer than 2^32
    std::uint32_t pastTheLine = 0;  // bytes from the end of the %%Page: line's text

    friend bool operator==(const PageStartEnd&, const PageStartEnd&) = default;
};

// Where the parts of a DSC PostScript document lie, as offsets into it.
struct PostScriptLayout {
    std::uint64_t length = 0;
    // In document order; empty when it has no page comments. Not a vector: one that doubles
    // would hold twice the pages for a moment.
    std::deque<PostScriptPage> pages;
    // The top-level %%Trailer line, else the top-level %%EOF line after the last page, else length.
    std::uint64_t trailerStart = 0;
    // Every top-level %%Pages: comment with a count or (atend) before the first page or in the
    // trailer, in document order.
    std::vector<PagesComment> pagesComments;
    // The last byte is no line end, so a page that runs to it needs one before anything else.
    bool endsWithoutLineEnd = false;
    // In page order, only for pages whose start goes on past their %%Page: line.
    std::deque<PageStartEnd> pageStarts;
    // The header says the pages are wider than tall: %%Orientation: Landscape, else the first
    // %%DocumentMedia: or, without one, the %%BoundingBox:.
    bool wide = false;

    // Where a transform of page `index` goes: before the line end of the last line of its start.
    std::uint64_t pageStartEnd(std::size_t index) const;

    friend bool operator==(const PostScriptLayout&, const PostScriptLayout&) = default;
};

// Fed the document in order, in blocks of any size. It keeps no more of a line than the start
// that tells what the line is, so lines of binary data megabytes long take no memory.
class PostScriptScanner {
public:
    explicit PostScriptScanner(std::size_t mostPages = kMostPostScriptPages)
        : mostPages_(mostPages) {}
    // Throws UnsplittableDocument at the page comment past the most pages.
    void feed(std::span<const std::uint8_t> bytes);
    // After the last byte; the scanner then starts again on a new document.
    PostScriptLayout finish();

private:
    // DSC lines are at most 255 bytes; the start of a longer one is enough to classify it.
    static constexpr std::size_t kKept = 256;

    enum class Mode : std::uint8_t { Lines, DataBytes, DataLines };

    void endLine(std::uint64_t end);
    void takeComment(std::string_view text, std::uint64_t start, std::uint64_t end);
    // Follows the start of the last page (its comments and setup) line by line.
    void followPageStart(std::string_view text, std::uint64_t end);
    void endPageStart();
    void takeShape(std::string_view text);

    enum class PageStart : std::uint8_t { Closed, Comments, Setup };

    std::size_t mostPages_;
    PostScriptLayout layout_;
    std::uint64_t position_ = 0;  // of the next byte fed
    std::uint8_t lastByte_ = 0;
    Mode mode_ = Mode::Lines;
    std::uint64_t dataLeft_ = 0;  // bytes or line ends of counted data still to pass
    bool afterReturn_ = false;    // a CR ended the last line: a line feed now belongs to it
    bool inLine_ = false;         // a byte of the current line has been seen
    std::uint64_t lineStart_ = 0;
    std::array<char, kKept> kept_{};
    std::size_t keptLength_ = 0;
    std::uint64_t documentDepth_ = 0;  // %%BeginDocument lines not yet ended
    std::optional<std::uint64_t> trailer_;
    // An %%EOF after the last page so far starts the trailer unless a page or a %%Trailer
    // follows: an embedded EPS file without %%BeginDocument ends in one.
    std::optional<std::uint64_t> eofLine_;
    std::vector<PagesComment> afterEof_;
    PageStart pageStart_ = PageStart::Closed;
    std::uint64_t pageStartEnd_ = 0;  // of the last page, as far as it has been followed
    std::optional<bool> orientedWide_;
    std::optional<bool> mediaWide_;
    std::optional<bool> boxWide_;
};

// One stretch of an output: bytes [offset, offset+length) of the document, or, when `text` is not
// empty, the program's own text instead (offset 0, length its size).
struct OutputPiece {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string text;

    friend bool operator==(const OutputPiece&, const OutputPiece&) = default;
};

// The whole of one output: everything before the first page, then its `count` pages (pageAt(i),
// an index into layout.pages in the output's order, or kBlankPage for an empty page), then the
// trailer. Each page comment is renumbered within the output and each %%Pages: count made the
// output's; with `turned`, each page of the document is shown upside down by kPageTurn at the
// end of its start; with `sheetAt`, each page, empty ones too, says the number of its sheet that
// it gives (from 1), drawn there as sheetNumberDrawing makes it. The pieces go to `take` one by
// one, in order, so that no list of them is held. Throws std::out_of_range for an index that is
// neither a page nor kBlankPage.
using PageAt = std::function<std::size_t(std::size_t)>;
using TakePiece = std::function<void(const OutputPiece&)>;
using SheetAt = std::function<std::uint64_t(std::size_t)>;
void planPostScriptOutput(const PostScriptLayout& layout, std::size_t count, const PageAt& pageAt,
                          const TakePiece& take, bool turned = false, const SheetAt& sheetAt = {});

// The page turned 180° about its middle, on the page device's own paper.
inline constexpr std::string_view kPageTurn =
    "currentpagedevice /PageSize get aload pop translate 180 rotate";

// "sheet 7" in small Helvetica near the paper's lower right corner, inside the margin most
// printers can reach, drawn in the page's space as it stands at the start of the page and with
// the graphics state given back as it was. A line of its own without its line end.
std::string sheetNumberDrawing(std::uint64_t sheet);

}  // namespace morvane

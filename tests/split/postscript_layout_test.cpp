// The sections of DSC PostScript documents as the scanner finds them however the bytes are fed, and
// the outputs planned from them, put back together into bytes.

#include "split/postscript_layout.hpp"
#include "support/case_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Sits in the layout's own namespace, outside the unnamed one, so that GoogleTest finds it by
// argument-dependent lookup and a failed comparison of two layouts shows their fields.
void PrintTo(const PostScriptLayout& layout, std::ostream* out) {
    *out << "length " << layout.length << ", trailer at " << layout.trailerStart
         << (layout.endsWithoutLineEnd ? ", no final line end" : "") << ", pages";
    // Ranges are shown half-open: a page's lineEnd() is the offset just past its comment's text,
    // before the CR or LF.
    for (const PostScriptPage& page : layout.pages)
        *out << " [" << page.start << ", " << page.lineEnd() << ") label at +" << page.labelFrom
             << " for " << page.labelLength;
    *out << ", %%Pages:";
    for (const PagesComment& comment : layout.pagesComments)
        *out << " [" << comment.start << ", " << comment.lineEnd << ")"
             << (comment.atEnd ? " atend" : "") << " rest '" << comment.rest << "'";
}

namespace {

using namespace std::string_literals;

// The span only views the text, so the characters must live until feed() returns. A temporary
// string is fine within the same full expression, as in scan(document.substr(...)).
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// block 0 feeds the whole document at once.
PostScriptLayout scan(std::string_view document, std::size_t block = 0) {
    PostScriptScanner scanner;
    if (block == 0) block = std::max<std::size_t>(document.size(), 1);
    // substr shortens the last block to what is left. An empty document never enters the loop, so
    // finish() is then called on a scanner that was fed nothing.
    for (std::size_t at = 0; at < document.size(); at += block)
        scanner.feed(bytesOf(document.substr(at, block)));
    return scanner.finish();
}

// The document cut where the layout says: what comes before the first page, each page, the
// trailer.
std::vector<std::string> sectionsOf(std::string_view document, const PostScriptLayout& layout) {
    // With n pages this yields n + 2 strings, even where some are empty. That is the shape of
    // LayoutCase::sections, so one comparison checks each page start and the trailer start
    // together.
    std::vector<std::string> sections;
    std::uint64_t at = 0;
    for (const PostScriptPage& page : layout.pages) {
        // On the first pass this is what precedes the first page; on later passes it is the page
        // before the current one. Page starts must ascend, or the unsigned subtraction wraps.
        sections.emplace_back(document.substr(at, page.start - at));
        at = page.start;
    }
    // The last page, which ends where the trailer starts. Without pages, at is still 0 and this is
    // the part before the trailer.
    sections.emplace_back(document.substr(at, layout.trailerStart - at));
    sections.emplace_back(document.substr(layout.trailerStart));
    return sections;
}

// The end is exclusive. A start past the document makes substr throw, while an end before the
// start wraps to a huge count and takes everything up to the document's end.
std::string between(std::string_view document, std::uint64_t start, std::uint64_t end) {
    return std::string(document.substr(start, end - start));
}

std::string labelOf(std::string_view document, const PostScriptPage& page) {
    return between(document, page.labelStart(), page.labelStart() + page.labelLength);
}

// The pieces of one output, gathered.
std::vector<OutputPiece> piecesOf(const PostScriptLayout& layout,
                                  const std::vector<std::size_t>& pages) {
    // The planner asks for pages by their place in the output and gets back an index into
    // layout.pages, or kBlankPage for an empty page. Its pieces arrive one at a time through the
    // second callback and are copied here in order.
    std::vector<OutputPiece> pieces;
    planPostScriptOutput(
        layout, pages.size(), [&](std::size_t i) { return pages[i]; },
        [&](const OutputPiece& piece) { pieces.push_back(piece); });
    return pieces;
}

// Stops at CR as well as LF, so it serves all three line end styles. Without either, find_first_of
// gives npos and the whole text comes back, as for an unended "%%Page: 1 1".
std::string firstLine(std::string_view text) {
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

// A piece is one of two kinds: with text, that text is written out; with empty text, it is a range
// to copy from the document. The document must be the one the layout was scanned from, as the
// offsets mean nothing in another.
std::string rebuild(std::string_view document, const std::vector<OutputPiece>& pieces) {
    std::string output;
    for (const OutputPiece& piece : pieces)
        output += piece.text.empty() ? between(document, piece.offset, piece.offset + piece.length)
                                     : piece.text;
    return output;
}

// The identity order, 0 to n - 1: every page kept in its place.
std::vector<std::size_t> allPages(const PostScriptLayout& layout) {
    std::vector<std::size_t> pages(layout.pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i;
    return pages;
}

// What a test expects of one PagesComment. For "%%Pages: 9 1" the count is 9 and rest is " 1", its
// leading space included.
struct CountComment {
    std::string line;  // the comment's text, without its line end
    // True for the "(atend)" form, which defers the count to a later comment.
    bool atEnd = false;
    std::string rest = {};
};

// Since sections has a part before the pages and one after, sections[i + 1] is page i and
// sections.size() is labels.size() + 2. A case that breaks this fails on the section comparison.
struct LayoutCase {
    const char* title;
    // What comes before the first page, each page, the trailer: the document is their
    // concatenation.
    std::vector<std::string> sections;
    // One for each page, parentheses included, and empty where the page comment has no label.
    std::vector<std::string> labels;
    // Only the comments the scanner should report, in document order. A "%%Pages:" line inside a
    // page's body is left out, as are malformed ones such as "%%Pages: lots".
    std::vector<CountComment> counts;
    // Its ordinals count 1, 2, 3 and its %%Pages: counts are right: planning every page in order
    // gives it back byte for byte.
    bool settled = false;
};

// Shows the title in place of the dump of bytes GoogleTest falls back to for a type it can't
// print.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.title; }

std::string joined(const std::vector<std::string>& sections) {
    std::string document;
    for (const std::string& section : sections) document += section;
    return document;
}

// Works on its own copy and changes the sections alone. Labels and expected count lines hold no
// line ends, so they stay right for the new style. The title is kept as a pointer and has to
// outlive the case; the callers pass literals.
LayoutCase withLineEnds(LayoutCase c, const char* title, std::string_view lineEnd) {
    c.title = title;
    for (std::string& section : c.sections) {
        std::string changed;
        // Each LF is replaced by the whole of lineEnd, so "\r\n" lengthens a section by one byte a
        // line. This suits only cases without byte-counted data, whose counts would no longer
        // match.
        for (const char ch : section) ch == '\n' ? changed += lineEnd : changed += ch;
        section = changed;
    }
    return c;
}

// clang-format off
const LayoutCase kGroff = {
    "groff-like",
    {"%!PS-Adobe-3.0\n"
     "%%Creator: groff version 1.22.4\n"
     "%%Pages: 3\n"
     "%%PageOrder: Ascend\n"
     "%%DocumentMedia: Default 612 792 0 () ()\n"
     "%%EndComments\n"
     "%%BeginDefaults\n"
     "%%PageMedia: Default\n"
     "%%EndDefaults\n"
     "%%BeginProlog\n"
     "/setpacking where{pop currentpacking true setpacking}if\n"
     "%%EndProlog\n"
     "%%BeginSetup\n"
     "%%IncludeResource: font Times-Roman\n"
     "%%EndSetup\n",
     "%%Page: 1 1\n%%BeginPageSetup\nBP\n%%EndPageSetup\n(one)show\n0 Cg EP\n",
     "%%Page: 2 2\n%%BeginPageSetup\nBP\n%%EndPageSetup\n(two)show\n0 Cg EP\n",
     "%%Page: 3 3\n%%BeginPageSetup\nBP\n%%EndPageSetup\n(three)show\n0 Cg EP\n%%PageTrailer\n",
     "%%Trailer\nend\n%%EOF\n"},
    {"1", "2", "3"},
    {{"%%Pages: 3"}},
    true};

// The "%%Pages: 1" in the first page's body is not among the expected counts, whereas the one
// after %%Trailer is. The labels "(i)" and "ii" differ from the ordinals, which shows that
// rewriting keeps labels as they are.
const LayoutCase kAtEnd = {
    "count at the end",
    {"%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n",
     "%%Page: (i) 1\n%%Pages: 1\nshowpage\n%%PageTrailer\n",
     "%%Page: ii 2\nshowpage\n",
     "%%Trailer\n%%Pages: 2 1\n%%EOF\n"},
    {"(i)", "ii"},
    {{"%%Pages: (atend)", true, ""}, {"%%Pages: 2 1", false, " 1"}},
    true};
// clang-format on

std::vector<LayoutCase> layoutCases() {
    // Counts in these cases are exact, so editing the data means recounting it. "%%BeginData: 22"
    // covers "%%Page: 9 9\n" (12 bytes) and "%%Trailer\n" (10), which are therefore not taken as
    // comments. "%%BeginBinary: 14" among the embedded documents hides one "%%EndDocument\n",
    // which would otherwise close the outer document too early. With "%%BeginData: 3" the data is
    // "x\n%", so the next line has lost its first percent sign and is no page comment.
    return {
        kGroff,
        withLineEnds(kGroff, "groff-like with CR line ends", "\r"),
        withLineEnds(kGroff, "groff-like with CR LF line ends", "\r\n"),
        kAtEnd,
        withLineEnds(kAtEnd, "count at the end with CR line ends", "\r"),
        withLineEnds(kAtEnd, "count at the end with CR LF line ends", "\r\n"),
        {"labels as written",
         {"%!PS\n", "%%Page: (iv) 4\n", "%%Page:\t(a (nested) \\) one)\t2 \n",
          "%%Page: (unclosed 7\n", "%%Page:\n", "%%Page: 9\n", "%%Trailer\n"},
         {"(iv)", "(a (nested) \\) one)", "(unclosed", "", "9"},
         {}},
        {"forms of %%Pages:",
         {"%!PS\n%%Pages:3\n%%Pages: 9 1\n%%Pages: lots\n%%Pages: 4x\n%%Pages: (atend) \n"
          "%%Pages: 2\t\n%%EndComments\n",
          "%%Page: 1 1\n", "%%Trailer\n%%Pages: 1 -1\n"},
         {"1"},
         {{"%%Pages:3"},
          {"%%Pages: 9 1", false, " 1"},
          {"%%Pages: (atend) ", true, " "},
          {"%%Pages: 2\t", false, "\t"},
          {"%%Pages: 1 -1", false, " -1"}}},
        {"comments that only look like the ones that count",
         {"%!PS\n",
          "%%Page: 1 1\n%%PageTrailer\n%%PageBoundingBox: 0 0 1 1\n %%Page: 2 2\n% %Page: 2 2\n"
          "%%page: 2 2\n%%Trailers\n%%EOFs\n%%Pages: 7\nshowpage\n",
          "%%Trailer\n"},
         {"1"},
         {}},
        {"%%Trailer and %%EOF before the first page",
         {"%!PS\n%%Trailer\n%%EOF\n%%Pages: 1\n", "%%Page: 1 1\nshowpage\n", "%%Trailer\n%%EOF\n"},
         {"1"},
         {{"%%Pages: 1"}},
         true},
        {"page comments after %%Trailer",
         {"%!PS\n", "%%Page: 1 1\n", "%%Trailer\n%%Page: 2 2\n%%Trailer\n%%Pages: 1\n%%EOF\n"},
         {"1"},
         {{"%%Pages: 1"}}},
        {"%%EOF without %%Trailer",
         {"%!PS\n%%Pages: (atend)\n", "%%Page: 1 1\n", "%%Page: 2 2\n",
          "%%EOF\n%%Pages: 2\n%%EOF\n"},
         {"1", "2"},
         {{"%%Pages: (atend)", true}, {"%%Pages: 2"}},
         true},
        {"%%EOF lines that a page or %%Trailer follows",
         {"%!PS\n", "%%Page: 1 1\n%!PS-Adobe-3.0 EPSF-3.0\n%%Pages: 1\n%%EOF\n%%Pages: 4\n",
          "%%Page: 2 2\n%%EOF\n%%Pages: 5\n", "%%Trailer\n%%EOF\n"},
         {"1", "2"},
         {}},
        {"an %%EOF line that a page follows",
         {"%!PS\n", "%%Page: 1 1\n%%EOF\n%%Pages: 4\n", "%%Page: 2 2\n%%Pages: 6\n",
          "%%EOF\n%%Pages: 2\n"},
         {"1", "2"},
         {{"%%Pages: 2"}},
         true},
        {"neither %%Trailer nor %%EOF, no final line end",
         {"%!PS\n%%Pages: 2\n", "%%Page: 1 1\n", "%%Page: 2 2\nshowpage", ""},
         {"1", "2"},
         {{"%%Pages: 2"}},
         true},
        {"no pages",
         {"%!PS\n%%Pages: 0\n%%EndComments\nshowpage\n%%Trailer\n%%EOF\n", ""},
         {},
         {{"%%Pages: 0"}},
         true},
        {"empty", {"", ""}, {}, {}, true},
        {"only an unended page comment", {"", "%%Page: 1 1", ""}, {"1"}, {}, true},
        {"embedded documents",
         {"%!PS\n",
          "%%Page: 1 1\n"
          "%%BeginDocument: outer.ps\n"
          "%!PS\n%%Pages: 2\n"
          "%%Page: 1 1\n"
          "%%BeginDocument: inner.eps\n"
          "%%Page: 1 1\n%%Trailer\n%%EOF\n"
          "%%EndDocument\n"
          "%%Page: 2 2\n"
          "%%BeginBinary: 14\n"
          "%%EndDocument\n"
          "%%EndBinary\n"
          "%%Trailer\n%%EOF\n"
          "%%EndDocument\n"
          "showpage\n",
          "%%Page: 2 2\n%%EndDocument\nshowpage\n", "%%Trailer\n%%EOF\n"},
         {"1", "2"},
         {}},
        {"%%BeginData counted in bytes",
         {"%!PS\n", "%%Page: 1 1\n%%BeginData: 22 Binary\n%%Page: 9 9\n%%Trailer\n",
          "%%Page: 2 2\n%%BeginData: 3\nx\n%%Page: 9 9\n%%EndData\n",
          "%%Page: 3 3\n%%BeginData: 12 Hex Bytes\n%%Page: 8 8\n",
          "%%Page: 4 4\n%%BeginData: 0 Hex Bytes\n", "%%Page: 5 5\n", "%%Trailer\n"},
         {"1", "2", "3", "4", "5"},
         {}},
        {"%%BeginData counted in lines",
         {"%!PS\n", "%%Page: 1 1\n%%BeginData: 3 Hex Lines\na\rb\r\n%%Page: 9 9\n%%EndData\n",
          "%%Page: 2 2\n%%BeginData: 2 ASCII Lines\n%%Page: 8 8\n%%Trailer\n",
          "%%Page: 3 3\n%%BeginData: 0 ASCII Lines\n", "%%Page: 4 4\n", "%%Trailer\n"},
         {"1", "2", "3", "4"},
         {}},
        {"%%BeginBinary data",
         {"%!PS\n",
          "%%Page: 1 1\n%%BeginBinary: 20\n%%Page: 7 7\x00\xff\x01\x62inary\n%%EndBinary\n"s,
          "%%Page: 2 2\n%%BeginBinary: 14\n\r\n%%Trailer\r\n\r\nshowpage\n", "%%Trailer\n%%EOF\n"},
         {"1", "2"},
         {}},
        {"a page comment at once after counted data",
         {"%!PS\n", "%%Page: 1 1\n%%BeginBinary: 4\nABCD", "%%Page: 2 2\n", "%%Trailer\n"},
         {"1", "2"},
         {}},
        {"counted data after CR LF and CR line ends",
         {"%!PS\r\n", "%%Page: 1 1\r\n%%BeginBinary: 2\r\nXY",
          "%%Page: 2 2\r%%BeginBinary: 3\r%%\r",
          "%%Page: 3 3\r\n%%BeginData: 2 ASCII Lines\r\n%%Page: 8 8\r\n%%Page: 9 9\r\n",
          "%%Page: 4 4\r\n", "%%Trailer\r\n"},
         {"1", "2", "3", "4"},
         {}},
        {"counted data past the end",
         {"%!PS\n", "%%Page: 1 1\n%%BeginBinary: 100\n%%Trailer\n%%Pages: 2\n", ""},
         {"1"},
         {}},
        {"malformed counts",
         {"%!PS\n%%BeginData: many Hex Bytes\n", "%%Page: 1 1\n%%BeginData:\n",
          "%%Page: 2 2\n%%BeginBinary: 12x\n", "%%Page: 3 3\n%%BeginBinary: -3\n",
          "%%Page: 4 4\n%%BeginData: 99999999999999999999999 Hex\n", "%%Page: 5 5\n", ""},
         {"1", "2", "3", "4", "5"},
         {}},
    };
}

// Carries no state of its own; it ties the two parameterized tests below to the same list of
// cases.
class PostScriptLayouts : public ::testing::TestWithParam<LayoutCase> {};

// The scan of the whole document is checked against the expectations written by hand, and then
// serves as the reference for every other way of feeding the same bytes.
TEST_P(PostScriptLayouts, AreFoundHoweverTheDocumentIsFed) {
    const LayoutCase& c = GetParam();
    const std::string document = joined(c.sections);
    const PostScriptLayout layout = scan(document);
    EXPECT_EQ(layout.length, document.size());
    EXPECT_EQ(sectionsOf(document, layout), c.sections);
    // An assertion that ends the test, because the loop below indexes both lists by the same i.
    ASSERT_EQ(layout.pages.size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        EXPECT_EQ(labelOf(document, layout.pages[i]), c.labels[i]) << "page " << i;
        // The page comment's range must run from the start of its section to just before the line
        // end, or to the section's end where there is none.
        EXPECT_EQ(between(document, layout.pages[i].start, layout.pages[i].lineEnd()),
                  firstLine(c.sections[i + 1]))
            << "page " << i;
    }
    ASSERT_EQ(layout.pagesComments.size(), c.counts.size());
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        const PagesComment& comment = layout.pagesComments[i];
        EXPECT_EQ(between(document, comment.start, comment.lineEnd), c.counts[i].line);
        EXPECT_EQ(comment.atEnd, c.counts[i].atEnd) << c.counts[i].line;
        EXPECT_EQ(comment.rest, c.counts[i].rest) << c.counts[i].line;
    }

    // Blocks of one byte put a feed boundary between every two bytes, within keywords, counts and
    // CR LF pairs alike.
    for (const std::size_t block : {1, 7}) EXPECT_EQ(scan(document, block), layout) << block;
    // Both ends are included, so the first or the second feed is empty once each. A document of n
    // bytes is scanned n + 1 times, which is why the long lines have a test of their own.
    for (std::size_t cut = 0; cut <= document.size(); ++cut) {
        PostScriptScanner scanner;
        scanner.feed(bytesOf(std::string_view(document).substr(0, cut)));
        scanner.feed(bytesOf(std::string_view(document).substr(cut)));
        EXPECT_EQ(scanner.finish(), layout) << "fed in two at " << cut;
    }
}

// Planning every page in order gives the document back but for the lines rewritten, and the
// pieces are what they promise: no empty ones, copies in order that never overlap.
TEST_P(PostScriptLayouts, ComeBackWhole) {
    const LayoutCase& c = GetParam();
    const std::string document = joined(c.sections);
    const PostScriptLayout layout = scan(document);
    const std::vector<OutputPiece> pieces = piecesOf(layout, allPages(layout));

    // The end of the last range copied from the document, which the next copy may touch but not
    // precede.
    std::uint64_t copiedTo = 0;
    for (const OutputPiece& piece : pieces) {
        EXPECT_NE(piece.length, 0u);
        // Pieces with text of their own take nothing from the document, so they are left out of
        // the order check.
        if (!piece.text.empty()) {
            EXPECT_EQ(piece.length, piece.text.size());
            continue;
        }
        EXPECT_GE(piece.offset, copiedTo);
        EXPECT_LE(piece.offset + piece.length, document.size());
        copiedTo = piece.offset + piece.length;
    }

    // A range of the document and what should stand there instead. The range leaves out the line
    // end, so CR, LF or CR LF survives the replacement.
    struct Line {
        std::uint64_t start, end;
        std::string text;
    };
    std::vector<Line> rewritten;
    for (std::size_t i = 0; i < layout.pages.size(); ++i) {
        const PostScriptPage& page = layout.pages[i];
        // A page without a label is named by its place counted from 1: the fourth page of "labels
        // as written", a bare "%%Page:", becomes "%%Page: 4 4".
        const std::string label =
            page.labelLength == 0 ? std::to_string(i + 1) : labelOf(document, page);
        // The line is rebuilt with single spaces and the new ordinal, whatever it held before:
        // "%%Page: (iv) 4" as the first page becomes "%%Page: (iv) 1".
        rewritten.push_back(
            {page.start, page.lineEnd(), "%%Page: " + label + " " + std::to_string(i + 1)});
    }
    for (const PagesComment& comment : layout.pagesComments) {
        // "(atend)" stays true whatever the number of pages, so that line is expected unchanged.
        if (comment.atEnd) continue;
        // Only the number changes and what followed it is kept: with one page, "%%Pages: 9 1"
        // becomes "%%Pages: 1 1", and "%%Pages:3" becomes "%%Pages: 1".
        rewritten.push_back({comment.start, comment.lineEnd,
                             "%%Pages: " + std::to_string(layout.pages.size()) + comment.rest});
    }
    // Last line first, because a replacement can change the length, as "%%Pages:3" to "%%Pages: 1"
    // does. Going backwards leaves the offsets of the lines still to be replaced valid.
    std::sort(rewritten.begin(), rewritten.end(),
              [](const Line& a, const Line& b) { return a.start > b.start; });
    std::string expected = document;
    for (const Line& line : rewritten)
        expected.replace(line.start, line.end - line.start, line.text);

    const std::string rebuilt = rebuild(document, pieces);
    EXPECT_EQ(rebuilt, expected);
    // The expected text above is built from the layout itself; this comparison is with the
    // document alone, so a mistake shared by the layout and the plan shows up here.
    if (c.settled) {
        EXPECT_EQ(rebuilt, document);
    }
}

// The cases run through both tests above, so a new entry in layoutCases() has to satisfy the scan
// and the rebuilding.
INSTANTIATE_TEST_SUITE_P(PostScript, PostScriptLayouts, ::testing::ValuesIn(layoutCases()),
                         testing::ByTitle{});

// Lines of several mebibytes, counted or not, whole or across feeds: the comments around them are
// found where they are, and a page comment as long still ends where its line does.
TEST(PostScriptScanner, FindsPagesAroundLinesOfMebibytes) {
    // The label sits at the front and 3 MiB of filler follow on the same line, so the label must
    // be kept while the line's end is still far off.
    const std::string longComment = "%%Page: (long) 1 " + std::string(3 << 20, 'x');
    std::string binary(5 << 20, '\0');
    // The pattern is 13 bytes long, and i % 13 never reaches the literal's closing zero. The data
    // thus opens with "%%Page: 9 9" right after a line end, where only the byte count keeps it
    // from being a page.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = "%%Page: 9 9\x01\xfe"[i % 13];
    const std::vector<std::string> sections = {
        "%!PS\n",
        longComment + "\n%%BeginBinary: " + std::to_string(binary.size()) + "\n" + binary +
            "\n%%EndBinary\n" + std::string(4 << 20, 'A') + "\nshowpage\n",
        "%%Page: 2 2\n", "%%Trailer\n%%EOF\n"};
    const std::string document = joined(sections);
    // 0 feeds the document whole; 7 spreads each long line over hundreds of thousands of feeds.
    for (const std::size_t block : {0, 7, 65536}) {
        const PostScriptLayout layout = scan(document, block);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of sections.
        EXPECT_TRUE(sectionsOf(document, layout) == sections) << block;
        ASSERT_EQ(layout.pages.size(), 2u) << block;
        EXPECT_EQ(labelOf(document, layout.pages[0]), "(long)");
        EXPECT_EQ(layout.pages[0].lineEnd(), sections[0].size() + longComment.size());
    }
}

// The first document ends with 99 counted bytes still due. Were that count to outlive finish(), it
// would swallow the 22 bytes of the second document, and neither its page nor its trailer would be
// found.
TEST(PostScriptScanner, StartsAgainAfterFinishing) {
    PostScriptScanner scanner;
    scanner.feed(bytesOf("%!PS\n%%Page: 1 1\n%%BeginBinary: 99\n"));
    scanner.finish();
    scanner.feed(bytesOf("%%Page: 1 1\n%%Trailer\n"));
    const PostScriptLayout layout = scanner.finish();
    // "%%Page: 1 1\n" is 12 bytes and "%%Trailer\n" is 10. Offsets start from 0 again, so the page
    // is at 0 and the trailer at 12.
    EXPECT_EQ(layout.length, 22u);
    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_EQ(layout.pages[0].start, 0u);
    EXPECT_EQ(layout.trailerStart, 12u);
}

// Stands in a page list where an index would, and asks for an empty page, written as a "(blank)"
// page comment followed by showpage.
constexpr std::size_t kBlank = kBlankPage;

// The " 0" after the count must survive when the count changes, and the roman labels make it
// visible that a moved page keeps its label while its ordinal is renewed.
const std::string kCounted =
    "%!PS-Adobe-3.0\n%%Pages: 3 0\n%%EndComments\n"
    "%%Page: i 1\nA\n%%Page: ii 2\nB\n%%Page: iii 3\nC\n"
    "%%Trailer\n%%EOF\n";
// Here the first comment has to stay "(atend)" and the one after %%Trailer takes the new count.
const std::string kCountedAtEnd =
    "%!PS-Adobe-3.0\n%%Pages: (atend)\n"
    "%%Page: 1 1\nA\n%%Page: 2 2\nB\n%%Page: 3 3\nC\n"
    "%%Trailer\n%%Pages: 3\n%%EOF\n";
// The last page has no final line end. Put before anything else it needs one added, or "showpage"
// would run into the next "%%Page:" and hide that page; put last, it stays unended.
const std::string kUnended = "%!PS\n%%Page: 1 1\nA\n%%Page: 2 2\nshowpage";
// Here the unended line is the page comment itself, so the line end has to follow the rewritten
// comment: "%%Page: 2 1\n%%Page: 1 2".
const std::string kUnendedComment = "%!PS\n%%Page: 1 1\nA\n%%Page: 2 2";

// The pages are indexes counted from 0, or kBlank, in the order they should come out; the output
// is the complete expected document.
struct PlanCase {
    const char* title;
    std::string document;
    std::vector<std::size_t> pages;
    std::string output;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.title; }

class PostScriptPlans : public ::testing::TestWithParam<PlanCase> {};

// Runs the full path from scan to plan to bytes. For kCounted and pages {0, 2}, the count becomes
// "%%Pages: 2 0" and the third page's comment "%%Page: iii 2", its label kept and its ordinal now
// its place in the output.
TEST_P(PostScriptPlans, HoldThePagesListedRenumbered) {
    const PlanCase& c = GetParam();
    EXPECT_EQ(rebuild(c.document, piecesOf(scan(c.document), c.pages)), c.output);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    PostScript, PostScriptPlans,
    ::testing::Values(
        PlanCase{"odd pages", kCounted, {0, 2},
                 "%!PS-Adobe-3.0\n%%Pages: 2 0\n%%EndComments\n"
                 "%%Page: i 1\nA\n%%Page: iii 2\nC\n%%Trailer\n%%EOF\n"},
        PlanCase{"even pages and an empty page", kCounted, {1, kBlank},
                 "%!PS-Adobe-3.0\n%%Pages: 2 0\n%%EndComments\n"
                 "%%Page: ii 1\nB\n%%Page: (blank) 2\nshowpage\n%%Trailer\n%%EOF\n"},
        PlanCase{"no pages", kCounted, {},
                 "%!PS-Adobe-3.0\n%%Pages: 0 0\n%%EndComments\n%%Trailer\n%%EOF\n"},
        PlanCase{"even pages reversed after an empty page", kCountedAtEnd, {kBlank, 1},
                 "%!PS-Adobe-3.0\n%%Pages: (atend)\n"
                 "%%Page: (blank) 1\nshowpage\n%%Page: 2 2\nB\n%%Trailer\n%%Pages: 2\n%%EOF\n"},
        PlanCase{"odd pages reversed", kCountedAtEnd, {2, 0},
                 "%!PS-Adobe-3.0\n%%Pages: (atend)\n"
                 "%%Page: 3 1\nC\n%%Page: 1 2\nA\n%%Trailer\n%%Pages: 2\n%%EOF\n"},
        PlanCase{"CR line ends kept", "%!PS\r%%Pages: 2\r%%Page: 1 1\rA\r%%Page: 2 2\rB\r", {1},
                 "%!PS\r%%Pages: 1\r%%Page: 2 1\rB\r"},
        PlanCase{"unlabelled pages named by their place", "%!PS\n%%Page:\nA\n%%Page:\nB\n", {1, 0},
                 "%!PS\n%%Page: 2 1\nB\n%%Page: 1 2\nA\n"},
        PlanCase{"an unended last page put first", kUnended, {1, 0},
                 "%!PS\n%%Page: 2 1\nshowpage\n%%Page: 1 2\nA\n"},
        PlanCase{"an unended last page before an empty one", kUnended, {1, kBlank},
                 "%!PS\n%%Page: 2 1\nshowpage\n%%Page: (blank) 2\nshowpage\n"},
        PlanCase{"an unended last page last", kUnended, {0, 1},
                 "%!PS\n%%Page: 1 1\nA\n%%Page: 2 2\nshowpage"},
        PlanCase{"an empty page between two, as a copy's pad", kCounted, {2, kBlank, 0},
                 "%!PS-Adobe-3.0\n%%Pages: 3 0\n%%EndComments\n"
                 "%%Page: iii 1\nC\n%%Page: (blank) 2\nshowpage\n%%Page: i 3\nA\n"
                 "%%Trailer\n%%EOF\n"},
        PlanCase{"an unended last page before an empty one and another page", kUnended,
                 {1, kBlank, 0},
                 "%!PS\n%%Page: 2 1\nshowpage\n%%Page: (blank) 2\nshowpage\n%%Page: 1 3\nA\n"},
        PlanCase{"an unended page comment put first", kUnendedComment, {1, 0},
                 "%!PS\n%%Page: 2 1\n%%Page: 1 2\nA\n"}),
    testing::ByTitle{});
// clang-format on

// A sheet's number goes where the page's own start ends, as the turn does, and on an empty page
// too; the sheets given are the plan's to show, whatever the pages' order.
TEST(PostScriptPlan, PutsEachPagesSheetNumberAfterWhatStartsIt) {
    // The two pages start differently: the first has a page setup section, the second only a
    // %%PageBoundingBox comment. With the empty page added, the number has three different places
    // to go.
    const std::string document =
        "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n"
        "%%Page: 1 1\n%%BeginPageSetup\n<< /PageSize [612 792] >> setpagedevice\n"
        "%%EndPageSetup\nA\n%%Page: 2 2\n%%PageBoundingBox: 0 0 9 9\nB\n%%EOF\n";
    const std::vector<std::size_t> pages = {1, kBlank, 0};
    // Indexed by place in the output, like pages: the second page is on sheet 12, the empty page
    // on 3 and the first page on 40.
    const std::vector<std::uint64_t> sheets = {12, 3, 40};
    std::string output;
    planPostScriptOutput(
        scan(document), pages.size(), [&](std::size_t i) { return pages[i]; },
        [&](const OutputPiece& piece) {
            output += piece.text.empty()
                          ? between(document, piece.offset, piece.offset + piece.length)
                          : piece.text;
        },
        false, [&](std::size_t i) { return sheets[i]; });
    // The number follows %%PageBoundingBox on one page, %%EndPageSetup on another, and the page
    // comment itself on the empty page. sheetNumberDrawing gives no line end, so the plan has to
    // add one.
    EXPECT_EQ(output,
              "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n"
              "%%Page: 2 1\n%%PageBoundingBox: 0 0 9 9\n" +
                  sheetNumberDrawing(12) +
                  "\nB\n"
                  "%%Page: (blank) 2\n" +
                  sheetNumberDrawing(3) +
                  "\nshowpage\n"
                  "%%Page: 1 3\n%%BeginPageSetup\n<< /PageSize [612 792] >> setpagedevice\n"
                  "%%EndPageSetup\n" +
                  sheetNumberDrawing(40) + "\nA\n%%EOF\n");
    // The comparison above uses the same function on both sides and would hold whatever it drew,
    // so the text is checked once directly.
    EXPECT_NE(sheetNumberDrawing(12).find("(sheet 12)"), std::string::npos);
}

TEST(PostScriptPlan, RefusesAnIndexPastThePages) {
    const PostScriptLayout layout = scan(kCounted);
    // kCounted has three pages, so 3 is the first index out of range. kBlank is larger still but
    // is accepted as an empty page.
    const std::vector<std::size_t> pages = {0, 3};
    EXPECT_THROW(piecesOf(layout, pages), std::out_of_range);
}

// Past the most pages, or the most %%Pages: comments, the scan ends with the document refused,
// before their list grows further; up to them it goes on.
TEST(PostScriptScanner, RefusesADocumentPastTheMostPagesOrCounts) {
    std::string pages = "%!PS\n";
    for (int i = 1; i <= 3; ++i) pages += "%%Page: " + std::to_string(i) + " 1\nshowpage\n";
    // The limit is inclusive: three pages pass with a limit of 3. The repeated ordinal 1 in the
    // comments does not matter to the scan.
    PostScriptScanner threeAtMost(3);
    threeAtMost.feed(bytesOf(pages));
    EXPECT_EQ(threeAtMost.finish().pages.size(), 3u);
    PostScriptScanner twoAtMost(2);
    try {
        // The refusal must come out of feed(), not wait for finish(). If feed() returns, the next
        // line records the failure, as no exception reaches the handler.
        twoAtMost.feed(bytesOf(pages));
        ADD_FAILURE() << "a third page was taken";
    } catch (const UnsplittableDocument& refused) {
        EXPECT_EQ(refused.why,
                  "PostScript with more than 2 pages (%%Page: comments), more than this program "
                  "splits");
    }

    std::string counts = "%!PS\n";
    // The loop runs up to and including the limit, which makes one comment too many.
    for (std::size_t i = 0; i <= kMostPagesComments; ++i) counts += "%%Pages: 1\n";
    PostScriptScanner scanner;
    try {
        // The page comes after the counts, so they all stand before the first page, where they are
        // recorded; within a page's body they would not be.
        scanner.feed(bytesOf(counts + "%%Page: 1 1\n"));
        ADD_FAILURE() << "every %%Pages: comment was taken";
    } catch (const UnsplittableDocument& refused) {
        // The limit is spelled out as 10,000 here, so a change to kMostPagesComments needs this
        // text changed too.
        EXPECT_EQ(refused.why,
                  "PostScript with more than 10,000 %%Pages: comments, more than this program "
                  "splits");
    }
}

}  // namespace
}  // namespace morvane

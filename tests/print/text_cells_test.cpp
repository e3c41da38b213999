// What a form-feed document's bytes put on paper: its pages, their lines and the glyph of every
// column, fed whole and fed a byte at a time.

#include "print/text_cells.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.hpp"

namespace morvane {
namespace {

using Pages = std::vector<std::vector<std::string>>;

// The pages as lines of WinAnsi bytes; each line also notes the pieces it came in.
class Recorder final : public TextCellSink {
public:
    // A long line may arrive over several calls, so the bytes gather in line_ until lineEnd. The
    // count of pieces runs over the whole document and is not reset per line.
    void glyphs(std::span<const std::uint8_t> winAnsi) override {
        line_.append(winAnsi.begin(), winAnsi.end());
        ++pieces;
    }
    // An empty line is pushed as well, so a blank line in the document shows up as "" in its page.
    void lineEnd() override {
        page_.push_back(line_);
        line_.clear();
    }
    // The sink's contract checked here is that the last line is ended before its page, even when
    // no line feed closed it. A page without lines is recorded as an empty list, which differs
    // from a page holding one empty line.
    void pageEnd() override {
        EXPECT_TRUE(line_.empty()) << "a page ended inside a line";
        pages.push_back(page_);
        page_.clear();
    }

    Pages pages;
    int pieces = 0;

private:
    std::vector<std::string> page_;
    std::string line_;
};

// The piece size must be at least 1, or the loop would never advance. An empty document feeds
// nothing at all and goes straight to finish().
Pages pagesOf(const std::string& document, std::size_t piece) {
    Recorder recorder;
    TextCells cells(recorder);
    for (std::size_t at = 0; at < document.size(); at += piece) {
        const std::string part = document.substr(at, piece);
        cells.feed({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    }
    // The recorder may be read only after this call: in "a\fb" no form feed follows the b, so its
    // page is complete only once the end of input is known.
    cells.finish();
    return recorder.pages;
}

struct Case {
    std::string title;
    std::string document;
    Pages pages;
};

class TextCellsCase : public ::testing::TestWithParam<Case> {};

TEST_P(TextCellsCase, GivesThePagesAndLinesAPrinterWould) {
    // The size plus one hands over the whole document in a single feed and still gives a step of
    // 1, not 0, for the document of no bytes.
    EXPECT_EQ(pagesOf(GetParam().document, GetParam().document.size() + 1), GetParam().pages);
    // A sequence cut between two reads (a CR before its LF, UTF-8, an escape) reads the same.
    EXPECT_EQ(pagesOf(GetParam().document, 1), GetParam().pages);
}

// Expected lines are WinAnsi bytes, so the euro sign's three UTF-8 bytes are awaited as the single
// byte \x80. Some literals are split in two because a hex escape takes every hex digit after it:
// "\x7f" followed directly by b would be read as one longer escape.
INSTANTIATE_TEST_SUITE_P(
    Documents, TextCellsCase,
    ::testing::Values(
        Case{"no bytes, no page", "", {}}, Case{"a form feed alone is one blank page", "\f", {{}}},
        Case{"a document ending in a form feed has no page after it",
             "one\ntwo\n\fthree\n\f",
             {{"one", "two"}, {"three"}}},
        Case{"the bytes after the last form feed are a page", "a\fb", {{"a"}, {"b"}}},
        Case{"a line feed alone after the last form feed is a page of one empty line",
             "a\f\n",
             {{"a"}, {""}}},
        Case{"no form feed at all is one page", "x\n\ny\n", {{"x", "", "y"}}},
        Case{"CR LF ends a line as LF does", "one\r\ntwo\r\n\f", {{"one", "two"}}},
        Case{"tabs stop every eight columns",
             "a\tb\n\tc\n1234567\tx\n12345678\ty\n",
             {{"a       b", "        c", "1234567 x", "12345678        y"}}},
        Case{"a tab at the end of a line puts nothing there", "ab\t\n", {{"ab"}}},
        Case{"backspace overstrike keeps the visible glyph (bold, underline, either order)",
             "B\bBo\bol\bld\bd _\bu_\bn\b_\n",
             {{"Bold un"}}},
        Case{"a later glyph over an earlier one takes its place", "a\bb\n", {{"b"}}},
        Case{"a backspace at column 0 stays there", "\bx\n", {{"x"}}},
        Case{"a lone CR strikes the line again from column 0", "hello\r___ o\n", {{"hello"}}},
        Case{"a CR before a form feed ends nothing but the page", "ab\r\fc", {{"ab"}, {"c"}}},
        Case{"escape sequences take no column",
             "\x1b[1;31mred\x1b[0m \x1b(Bplain\x1b]0;title\x07 \x1b]2;t\x1b\\end\x1b"
             "7\n",
             {{"red plain end"}}},
        Case{"a line feed ends an unfinished sequence and still ends its line",
             "a\x1b[12\nb\x1b]title\nc\fd",
             {{"a", "b", "c"}, {"d"}}},
        Case{"other control bytes and DEL take no column",
             "a\x01\x07\x0b\x7f"
             "b\x1c\n",
             {{"ab"}}},
        Case{"UTF-8 that WinAnsi has becomes its byte",
             "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xc5\x93\n",
             {{"caf\xe9 \x80 \x93q\x94 \x9c"}}},
        Case{"UTF-8 that WinAnsi lacks is a question mark, one column each",
             "\xe2\x86\x92x\xf0\x9f\x98\x80y\xce\xb1\n",
             {{"?x?y?"}}},
        Case{"bytes that are not UTF-8 are Latin-1 (Windows-1252 for 0x80-0x9F)",
             "caf\xe9 \x93q\x94 \x81 \xc3 \xe2\x82\n",
             {{"caf\xe9 \x93q\x94 ? \xc3 \xe2\x82"}}},
        Case{"overlong forms and surrogates are not UTF-8",
             "\xc0\xaf \xed\xa0\x80\n",
             {{"\xc0\xaf \xed\xa0\x80"}}},
        Case{"parentheses and backslashes are glyphs like any other", "(a\\b)\n", {{"(a\\b)"}}}),
    testing::ByTitle{});

TEST(TextCells, LinesLongerThanTheWindowComeInPiecesAndStayWhole) {
    // The 17 extra columns keep the length from being a multiple of the window, so the end of the
    // line does not fall on a window's edge.
    const std::size_t columns = 3 * TextCells::kWindow + 17;
    std::string line;
    for (std::size_t i = 0; i < columns; ++i) line += static_cast<char>('a' + i % 26);
    std::string underlined = line;
    underlined += "\b\b_\n";  // underlines the last two glyphs, which are still in reach
    Recorder recorder;
    TextCells cells(recorder);
    cells.feed({reinterpret_cast<const std::uint8_t*>(underlined.data()), underlined.size()});
    cells.finish();
    EXPECT_EQ(recorder.pages, Pages({{line}}));
    // Without this check the test would also pass if the line were held whole and given in one
    // piece.
    EXPECT_GT(recorder.pieces, 2);
}

TEST(TextCells, TabsFarPastTheWindowGiveTheirSpacesInPieces) {
    const std::size_t tabs = TextCells::kWindow;  // 8 windows of columns
    const std::string document = std::string(tabs, '\t') + "x\n";
    // The document goes in as one feed, so a small input of kWindow + 2 bytes has to yield 8 *
    // kWindow + 1 columns.
    const Pages pages = pagesOf(document, document.size());
    // Both sizes are asserted, not just expected, because the comparison below indexes the first
    // page and its first line.
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0][0], std::string(8 * tabs, ' ') + "x");
}

}  // namespace
}  // namespace morvane

// Form-feed documents made into PDFs, read back by qpdf and pdftotext as a printer's filters
// would read them: a valid file, a page for each form-feed page, each page's lines in their
// columns and rows, every word on the paper; and every failure reported with its file.

#include "print/text_pages_pdf.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/case_names.hpp"
#include "support/failing_calls.hpp"
#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::shell;
using Lines = std::vector<std::string>;

constexpr Paper kLetter{612, 792};
constexpr Paper kA4{595.276, 841.89};

// The && makes the status zero only when both programs are found.
bool toolsPresent() { return shell("command -v qpdf && command -v pdftotext").status == 0; }

#define MORVANE_NEEDS_PDF_TOOLS() MORVANE_NEEDS(toolsPresent(), "qpdf or pdftotext")

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The size stays 0 by 0 when pdftotext's output holds no page element, so a failed run shows up as
// a wrong paper size and not as a crash.
struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<Word> words;
};

std::string unescaped(std::string text) {
    // The ampersand comes last so that an escaped entity is not undone twice over: "&amp;lt;"
    // holds no "&lt;" when that entry is tried, and ends as the text "&lt;" rather than as "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string_view(entity).size(), character);
    return text;
}

// Every word of one page and where it stands, as pdftotext -bbox gives them (y grows downwards).
PdfPage wordsOf(const std::string& pdf, int page) {
    // The same number as first and last page limits the output to one page, so the words need no
    // sorting by page afterwards.
    const std::string out = shell("pdftotext -q -bbox -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " '" + pdf + "' - 2>/dev/null")
                                .out;
    PdfPage result;
    std::smatch match;
    // The raw string needs its own delimiter because the pattern contains a parenthesis followed
    // by a quote, which would end a plain raw string.
    const std::regex pageSize(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    if (std::regex_search(out, match, pageSize)) {
        result.width = std::stod(match[1]);
        result.height = std::stod(match[2]);
    }
    const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), word); it != std::sregex_iterator();
         ++it)
        result.words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                                std::stod((*it)[4]), unescaped((*it)[5])});
    return result;
}

// Counts columns, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are 10. For
// é, stored as c3 a9, the first byte counts and the second does not, giving 1. The input must be
// valid UTF-8.
std::size_t charactersIn(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char byte) { return (byte & 0xc0) != 0x80; }));
}

// The page's lines put back together from its words' boxes: each word in the row and column
// that the layout's pitch and Courier's advance give its place.
Lines linesFromBoxes(const PdfPage& page, const TextPageLayout& layout) {
    Lines lines;
    const double advance = kCourierAdvance * layout.fontSize;
    // The layout measures its baseline upwards from the bottom of the paper, while the boxes
    // measure downwards from the top, so it is turned over once here.
    const double firstBaseline = page.height - layout.firstBaseline;
    // The bottom of a box lies its row's number of pitches plus the descent below the first
    // baseline. With a descent of 0.25 of the size and a pitch of 1.2 sizes, that is about 0.21 of
    // a pitch: row 3 gives roughly 3.21, less 0.2 is 3.01, and rounds to 3.
    for (const Word& word : page.words) {
        // A word's box reaches below its baseline by Courier's descent, far less than a pitch.
        const auto row =
            static_cast<std::size_t>(std::lround((word.yMax - firstBaseline) / layout.pitch - 0.2));
        const auto column =
            static_cast<std::size_t>(std::lround((word.xMin - layout.left) / advance));
        // Rows that no word falls in stay empty strings, which is how blank lines between words
        // survive. Blank lines after the last word leave no trace, so the expected lines are
        // trimmed before they are compared.
        if (lines.size() <= row) lines.resize(row + 1);
        std::string& line = lines[row];
        // The gap is padded in characters, since an accented letter takes two bytes but one
        // column. With "a" in the line and the next word at column 8, seven spaces are added. A
        // word that starts before the end of the line leaves a mark that makes the comparison fail
        // visibly.
        const std::size_t have = charactersIn(line);
        if (have < column)
            line += std::string(column - have, ' ');
        else if (have > column)
            line += "<overlap>";
        line += word.text;
    }
    return lines;
}

// The lines as -layout gives them, with what its guesses at spacing can change taken out: runs
// of spaces made one, and the empty lines before and after the text.
Lines spacedOut(const Lines& lines) {
    Lines result;
    for (const std::string& line : lines) {
        // Squeezing comes first, so at most one space is left at either end for the two steps
        // below to remove.
        std::string squeezed = std::regex_replace(line, std::regex(" +"), " ");
        if (!squeezed.empty() && squeezed.front() == ' ') squeezed.erase(0, 1);
        if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        result.push_back(squeezed);
    }
    while (!result.empty() && result.back().empty()) result.pop_back();
    while (!result.empty() && result.front().empty()) result.erase(result.begin());
    return result;
}

// Reads the page through pdftotext's own idea of its layout, as a second witness beside the boxes.
// Line feeds and form feeds both end a line, so the page's closing form feed can add an empty last
// line, which spacedOut drops.
Lines layoutTextOf(const std::string& pdf, int page) {
    const std::string out = shell("pdftotext -q -layout -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " '" + pdf + "' -")
                                .out;
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find_first_of("\n\f", start)) != std::string::npos;
         start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

Lines withoutTrailingSpace(Lines lines) {
    // A line of nothing but spaces finds no last character, and npos + 1 wraps to 0, so the whole
    // line is erased as intended.
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Measures the expected pages, widest line and tallest page over the whole document, so that
// layOutText can be asked for the very size the PDF should have been set in. Pages without lines
// add nothing, and an empty list measures 0 by 0.
TextMeasure measureOf(const std::vector<Lines>& pages) {
    TextMeasure measure;
    for (const Lines& page : pages) {
        measure.lines = std::max<std::uint64_t>(measure.lines, page.size());
        for (const std::string& line : page)
            measure.columns = std::max<std::uint64_t>(measure.columns, charactersIn(line));
    }
    return measure;
}

// A document written to a file and its PDF beside it.
class TextPdf : public ::testing::Test {
protected:
    // Runs one conversion from start to end and leaves the PDF at pdfPath for the checks. The
    // document itself is written outside the given calls, so failures arranged in them strike only
    // the opening, converting and closing.
    TextPdfResult convert(const std::string& document, Paper paper,
                          const SystemCalls& calls = realSystemCalls(), TextPdfLook look = {}) {
        testing::writeFile(documentPath, document);
        const int in = calls.open(documentPath.c_str(), O_RDONLY | O_CLOEXEC, 0);
        // There is no O_TRUNC here: whatever an earlier conversion left in the file is still
        // there, and cutting it to length is left to the code under test.
        const int out = calls.open(pdfPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(in, 0);
        EXPECT_GE(out, 0);
        // The names passed along are not the real paths. Failures are expected to carry these
        // names, so changing them here means changing the refusals' expected names too.
        const TextPdfResult result =
            writeTextPagesAsPdf({in, "notes.txt", out, "notes.pdf"}, paper, look, calls);
        calls.close(in);
        calls.close(out);
        return result;
    }

    // qpdf finds nothing wrong: no syntax error, no table entry that misses its object.
    void expectValid() {
        // Standard error is joined to the output so that warnings land in the text searched below
        // as well as in the failure message.
        const auto check = shell("qpdf --check '" + pdfPath + "' 2>&1");
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
    }

    // Output that does not start with a number gives 0, so a failed qpdf run reads as no pages.
    int pagesInPdf() {
        return std::atoi(shell("qpdf --show-npages '" + pdfPath + "'").out.c_str());
    }

    // The directory must stay declared before the two paths, because members are initialised in
    // this order and both paths are made from it.
    testing::TempDir dir;
    std::string documentPath = dir.file("notes.txt");
    std::string pdfPath = dir.file("notes.pdf");
};

struct Document {
    std::string title;
    std::string bytes;
    std::vector<Lines> pages;  // as pdftotext prints them, in UTF-8
    Paper paper = kLetter;
};

std::string numberedLines(int count) {
    std::string lines;
    for (int line = 1; line <= count; ++line) lines += "line " + std::to_string(line) + "\n";
    return lines;
}

// The list form of numberedLines, without line feeds; the two must keep the same wording, since
// one is the input and the other the expected page.
Lines numberedLineList(int count) {
    Lines lines;
    for (int line = 1; line <= count; ++line) lines.push_back("line " + std::to_string(line));
    return lines;
}

std::string wideLine() {
    std::string line;
    for (int column = 0; column < 132; column += 10)
        line += "col " + std::to_string(column) + "     ";
    // The loop makes 157 characters, as "col 0" with its spaces takes 10, each two-digit entry 11
    // and each three-digit one 12. The cut falls inside the spaces after "col 110", so the last
    // visible glyph is the 128th and four spaces follow it, which still count in the measured
    // width.
    return line.substr(0, 132);
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one TextPdf already derives from.
class TextPdfDocument : public TextPdf, public ::testing::WithParamInterface<Document> {};

TEST_P(TextPdfDocument, EachFormFeedPageIsAPageOfItsLines) {
    MORVANE_NEEDS_PDF_TOOLS();
    const Document& document = GetParam();
    const TextPdfResult result = convert(document.bytes, document.paper);
    ASSERT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.pages, document.pages.size());
    expectValid();
    // The loop below asks pdftotext for each page by number, so a wrong count stops the test here
    // instead of failing once per page.
    ASSERT_EQ(pagesInPdf(), static_cast<int>(document.pages.size()));
    // The layout is worked out from the expected pages and not taken from the result, so a
    // document set in the wrong size puts its words in the wrong rows and columns below.
    const TextPageLayout layout = layOutText(document.paper, measureOf(document.pages));
    for (std::size_t page = 0; page < document.pages.size(); ++page) {
        const int number = static_cast<int>(page + 1);
        SCOPED_TRACE("page " + std::to_string(number));
        const PdfPage words = wordsOf(pdfPath, number);
        EXPECT_NEAR(words.width, document.paper.width, 0.01);
        EXPECT_NEAR(words.height, document.paper.height, 0.01);
        // The boxes check exact rows and columns; the line after it checks the words and their
        // order through -layout, where the width of a gap is not held against the PDF.
        EXPECT_EQ(linesFromBoxes(words, layout), withoutTrailingSpace(document.pages[page]));
        EXPECT_EQ(spacedOut(layoutTextOf(pdfPath, number)), spacedOut(document.pages[page]));
    }
}

// The expected pages follow the form feeds: "one\n\f\f\fthree\n\f" is four pages, the second and
// third blank, and the closing form feed starts no fifth.
INSTANTIATE_TEST_SUITE_P(
    Documents, TextPdfDocument,
    ::testing::Values(
        Document{"plain lines", "first line\nsecond line\n\f", {{"first line", "second line"}}},
        Document{"tabs to every eighth column",
                 "a\tb\n\tindented\nname:\tvalue\n",
                 {{"a       b", "        indented", "name:   value"}}},
        Document{"a 132 column line", wideLine() + "\nshort\n\f", {{wideLine(), "short"}}},
        Document{"100 lines on a page and one on the next",
                 numberedLines(100) + "\fnext\n",
                 {numberedLineList(100), {"next"}},
                 kA4},
        Document{
            "empty pages stay blank pages", "one\n\f\f\fthree\n\f", {{"one"}, {}, {}, {"three"}}},
        Document{"empty lines keep their rows",
                 "\n\nthird\n\n\nsixth\n",
                 {{"", "", "third", "", "", "sixth"}}},
        Document{"no form feed at all", "only\nlines\n", {{"only", "lines"}}},
        Document{"a last page without a form feed", "a\fb\nc", {{"a"}, {"b", "c"}}},
        Document{"parentheses and backslashes",
                 "(x) \\ (y\\)\n)( \\\\n\n",
                 {{"(x) \\ (y\\)", ")( \\\\n"}}},
        Document{"UTF-8 and Latin-1",
                 "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d\nna\xefve \xe9t\xe9\n"
                 "\xe2\x86\x92 arrow\n",
                 {{"caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d",
                   "na\xc3\xafve \xc3\xa9t\xc3\xa9", "? arrow"}}},
        Document{"backspace overstrike as nroff makes bold and underline",
                 "N\bNA\bAM\bME\bE\n     _\bu_\bn_\bd_\be_\br and B\bBo\bol\bld\bd\n",
                 {{"NAME", "     under and Bold"}}},
        Document{"escape sequences and stray controls leave the text",
                 "\x1b[1mbold\x1b[0m text\x07\r\n\x1b]0;title\x07next\n",
                 {{"bold text", "next"}}}),
    testing::ByTitle{});

struct Sheet {
    std::string title;
    std::string document;
    Paper paper;
};

class TextPdfFit : public TextPdf, public ::testing::WithParamInterface<Sheet> {};

TEST_P(TextPdfFit, EveryWordStandsInsideTheMargins) {
    MORVANE_NEEDS_PDF_TOOLS();
    const Sheet& sheet = GetParam();
    ASSERT_FALSE(convert(sheet.document, sheet.paper).failure.has_value());
    expectValid();
    // An empty measure will do because only the margin is read, which the test takes to depend on
    // the paper and not on the text.
    const double margin = layOutText(sheet.paper, {}).margin;
    const int pages = pagesInPdf();
    ASSERT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
        const PdfPage words = wordsOf(pdfPath, page);
        // A page without words would pass the loop below unchecked, so every document given to
        // this test needs a word on each of its pages.
        ASSERT_FALSE(words.words.empty());
        for (const Word& word : words.words) {
            SCOPED_TRACE(word.text);
            // The hundredth of a point allows for the rounding of the coordinates that pdftotext
            // prints as decimals.
            EXPECT_GE(word.xMin, margin - 0.01);
            EXPECT_GE(word.yMin, margin - 0.01);
            EXPECT_LE(word.xMax, sheet.paper.width - margin + 0.01);
            EXPECT_LE(word.yMax, sheet.paper.height - margin + 0.01);
        }
    }
}

// Each line is columns - 1 times W and then a g, whose tail reaches below the baseline and so
// tests the bottom margin too. For 80 columns that is 79 and 1. The column count must be at least
// 1, as a negative one would turn into a huge length.
std::string fullPages(int columns, int lines, int pages) {
    std::string document;
    for (int page = 0; page < pages; ++page) {
        for (int line = 0; line < lines; ++line)
            document += std::string(static_cast<std::size_t>(columns - 1), 'W') + "g\n";
        document += '\f';
    }
    return document;
}

// The cases press on different limits. On the index card the height decides: 360 less two margins
// of 21.6 leaves 316.8 points, and 300 lines of 1.2 sizes bring the type down to 0.88 points,
// while 20 columns alone would have allowed 14.4.
INSTANTIATE_TEST_SUITE_P(
    Papers, TextPdfFit,
    ::testing::Values(Sheet{"80 by 66 on Letter", fullPages(80, 66, 2), kLetter},
                      Sheet{"80 by 66 on A4", fullPages(80, 66, 2), kA4},
                      Sheet{"132 by 66 on Letter", fullPages(132, 66, 1), kLetter},
                      Sheet{"132 by 66 on landscape A4", fullPages(132, 66, 1), {841.89, 595.276}},
                      Sheet{"one line of 2000 columns", fullPages(2000, 1, 1), kA4},
                      Sheet{"300 lines on an index card", fullPages(20, 300, 1), {216, 360}},
                      Sheet{"a tab-spread line and a short page",
                            "x\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tz\n\fy", kLetter}),
    testing::ByTitle{});

// Having no pages is not a failure: the result reports 0 pages and the file created for the PDF
// stays empty. No PDF is read back, so this test runs without the tools.
TEST_F(TextPdf, ADocumentOfNoBytesGivesNoPdf) {
    const TextPdfResult result = convert("", kLetter);
    EXPECT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.pages, 0u);
    EXPECT_EQ(testing::readFile(pdfPath), "");
}

TEST_F(TextPdf, AnOldLongerFileIsCutToThePdf) {
    MORVANE_NEEDS_PDF_TOOLS();
    // The old content has to be in place before convert opens the file, and has to be longer than
    // the PDF of one short line, or there would be nothing to cut.
    testing::writeFile(pdfPath, std::string(200000, 'x'));
    ASSERT_FALSE(convert("short\n", kLetter).failure.has_value());
    expectValid();
    const std::string pdf = testing::readFile(pdfPath);
    // The marker and its line feed are exactly six bytes, so any x left over from the old file
    // would show up here.
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

// Turned upside down, every page is shown rotated by 180° and says the same lines.
TEST_F(TextPdf, UpsideDownPagesAreTurnedByTheirRotationAlone) {
    MORVANE_NEEDS_PDF_TOOLS();
    for (const bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown ? "upside down" : "upright");
        // The document has four pages, the third of them blank, so the rotation is also checked on
        // a page without text.
        ASSERT_FALSE(convert("one\n\ftwo\n\f\fthree\n", kA4, realSystemCalls(), {upsideDown})
                         .failure.has_value());
        expectValid();
        // Asking for pages up to 9 when four are due lets a surplus page appear in the list. The
        // comparison below then checks the number of pages and each rotation at once.
        const std::string info = shell("pdfinfo -f 1 -l 9 '" + pdfPath + "'").out;
        static const std::regex kRotation("Page +[0-9]+ rot: +([0-9]+)");
        std::vector<int> rotations;
        for (std::sregex_iterator at(info.begin(), info.end(), kRotation), end; at != end; ++at)
            rotations.push_back(std::stoi((*at)[1]));
        EXPECT_EQ(rotations, std::vector<int>(4, upsideDown ? 180 : 0)) << info;
        EXPECT_EQ(spacedOut(layoutTextOf(pdfPath, 4)), Lines{"three"});
    }
}

// Numbered, each page says its sheet from the first given on, small and inside the paper's lower
// right margin, clear of the page's lines; and its lines are still all there.
TEST_F(TextPdf, NumberedPagesSayTheirSheetsInTheLowerRightMargin) {
    MORVANE_NEEDS_PDF_TOOLS();
    // Two full pages, a blank one and a short one: the label must keep clear of a page filled to
    // its last line, and must appear even where there is no text.
    const std::string document = numberedLines(66) + "\f" + numberedLines(66) + "\f\flast\n";
    for (const Paper paper : {kLetter, kA4, Paper{841.89, 595.276}}) {
        SCOPED_TRACE(std::to_string(paper.width) + " by " + std::to_string(paper.height));
        // The 9 is the number of the first sheet, so pages 1 to 4 should say 9 to 12, which the
        // loop below computes as 8 + page.
        ASSERT_FALSE(convert(document, paper, realSystemCalls(), {false, 9}).failure.has_value());
        expectValid();
        const double margin = layOutText(paper, {}).margin;
        for (int page = 1; page <= 4; ++page) {
            const PdfPage words = wordsOf(pdfPath, page);
            std::vector<Word> sheet;
            // As y grows downwards, a word whose top lies below height - margin stands wholly in
            // the bottom margin. Lines of the document end above it, so only the label is
            // collected.
            for (const Word& word : words.words)
                if (word.yMin > words.height - margin) sheet.push_back(word);
            // The label reads as two words, "sheet" and its number, and the checks below index
            // both, so any other count has to stop the test.
            ASSERT_EQ(sheet.size(), 2u) << "page " << page;
            EXPECT_EQ(sheet[0].text, "sheet");
            EXPECT_EQ(sheet[1].text, std::to_string(8 + page));
            EXPECT_GT(sheet[0].xMin, words.width / 2);
            EXPECT_LE(sheet[1].xMax, words.width - 8);
            EXPECT_LE(sheet[1].yMax - sheet[1].yMin, 10);
        }
        EXPECT_EQ(spacedOut(layoutTextOf(pdfPath, 2)).front(), "line 1");
    }
}

TEST_F(TextPdf, PagesNotNumberedSayNoSheet) {
    MORVANE_NEEDS_PDF_TOOLS();
    ASSERT_FALSE(convert("one\n\ftwo\n", kA4).failure.has_value());
    expectValid();
    // The document never uses the word "sheet" itself, so finding it could only mean a label.
    for (int page = 1; page <= 2; ++page)
        for (const Word& word : wordsOf(pdfPath, page).words) EXPECT_NE(word.text, "sheet");
}

// Thousands of pages: more cross-reference entries than wait in memory, so that they go aside.
TEST_F(TextPdf, ThousandsOfPagesKeepTheirOrder) {
    MORVANE_NEEDS_PDF_TOOLS();
    std::string document;
    for (int page = 1; page <= 3000; ++page) document += "page " + std::to_string(page) + "\n\f";
    const TextPdfResult result = convert(document, kLetter);
    ASSERT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.pages, 3000u);
    expectValid();
    EXPECT_EQ(pagesInPdf(), 3000);
    // The samples are the first page, one from well inside the document and the last two. Each
    // names its own number, so a page out of order gives the wrong text even though the count is
    // right.
    for (const int page : {1, 1093, 2999, 3000})
        EXPECT_EQ(spacedOut(layoutTextOf(pdfPath, page)), Lines{"page " + std::to_string(page)});
}

TEST_F(TextPdf, ShortAndInterruptedCallsStillGiveTheWholePdf) {
    MORVANE_NEEDS_PDF_TOOLS();
    testing::FailingCalls failing;
    // The limits are set before calls() is taken. The PDF is then read back in full, so a writer
    // that dropped the rest of a short write, or gave up on an interrupted call, would fail the
    // checks.
    failing.maxPerWrite = 7;
    failing.writeInterruptions = 3;
    failing.readInterruptions = 3;
    const TextPdfResult result = convert("one (1)\n\ftwo\n", kA4, failing.calls());
    ASSERT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.pages, 2u);
    expectValid();
    EXPECT_EQ(spacedOut(layoutTextOf(pdfPath, 1)), Lines{"one (1)"});
    EXPECT_EQ(spacedOut(layoutTextOf(pdfPath, 2)), Lines{"two"});
}

// One way for a conversion to fail and the report it should give. The arrange function is a plain
// pointer, so its lambdas cannot capture; they get the paths as arguments because the temporary
// directory exists only once the fixture does.
struct Refusal {
    std::string title;
    void (*arrange)(testing::FailingCalls& calls, const std::string& document,
                    const std::string& pdf);
    FileStep step;
    int systemError;
    std::string name;
};

class TextPdfFailure : public TextPdf, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TextPdfFailure, IsReportedWithTheStepTheErrnoAndTheFile) {
    testing::FailingCalls failing;
    GetParam().arrange(failing, documentPath, pdfPath);
    std::string document;
    // Some hundreds of kilobytes of PDF: several blocks of writes.
    for (int page = 0; page < 400; ++page) document += numberedLines(60) + "\f";
    // At 472 bytes a page the document comes to 188,800 bytes, far more than the 50,000 that the
    // full disk case leaves free. The PDF is not read back, so no tools are needed.
    const TextPdfResult result = convert(document, kLetter, failing.calls());
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->step, GetParam().step);
    EXPECT_EQ(result.failure->systemError, GetParam().systemError);
    EXPECT_EQ(result.failure->name, GetParam().name);
    EXPECT_EQ(result.failure->slot, 0);
    // Only its being set is checked: error is a field apart from systemError, whose exact value is
    // compared above.
    EXPECT_NE(result.failure->error, 0);
}

// The three failing writes use three different error numbers, so a report with a fixed errno could
// not pass them all. The read failure must name the document, while the writes and the cut must
// name the PDF.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TextPdfFailure,
    ::testing::Values(
        Refusal{"the first write",
                [](testing::FailingCalls& calls, const std::string&, const std::string& pdf) {
                    calls.writePath = pdf;
                    calls.writeBudget = 0;
                    calls.writeErrno = EIO;
                },
                FileStep::Write, EIO, "notes.pdf"},
        Refusal{"a full disk halfway",
                [](testing::FailingCalls& calls, const std::string&, const std::string& pdf) {
                    calls.spacePaths = {pdf};
                    calls.freeBytes = 50000;
                },
                FileStep::Write, ENOSPC, "notes.pdf"},
        Refusal{"a later write",
                [](testing::FailingCalls& calls, const std::string&, const std::string& pdf) {
                    // The failure is set on the second write, so the first one goes through, and
                    // the case needs a PDF too large for a single write.
                    calls.nthWritePath = pdf;
                    calls.nthWrite = 2;
                    calls.nthWriteErrno = EFBIG;
                },
                FileStep::Write, EFBIG, "notes.pdf"},
        Refusal{"reading the document",
                [](testing::FailingCalls& calls, const std::string& document, const std::string&) {
                    calls.readPath = document;
                    calls.readErrno = EIO;
                },
                FileStep::Read, EIO, "notes.txt"},
        Refusal{"cutting the PDF to its length",
                [](testing::FailingCalls& calls, const std::string&, const std::string& pdf) {
                    calls.truncatePath = pdf;
                    calls.truncateErrno = EPERM;
                },
                FileStep::Cut, EPERM, "notes.pdf"}),
    testing::ByTitle{});

}  // namespace
}  // namespace morvane

// A PostScript document split by a selection of its pages: the ranges, the copies with their
// pads, a window of sheets, as ghostscript shows each output's pages; the outputs' own page
// comments; and the sheet numbers on the fronts alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "files/file_slots.hpp"
#include "split/postscript_pages.hpp"
#include "split/split_events.hpp"
#include "support/case_names.hpp"
#include "support/needs.hpp"
#include "support/page_texts.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::TempDir;

// Pages that each say their number; the second sets its own page device up, as some drivers'
// pages do, and the fourth has no label.
std::string numberedPostScript(int pages) {
    std::string document =
        "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\n%%Pages: " + std::to_string(pages) +
        "\n%%EndComments\n%%BeginProlog\n"
        "/say { /Helvetica findfont 12 scalefont setfont 72 700 moveto show showpage } def\n"
        "%%EndProlog\n";
    for (int page = 1; page <= pages; ++page) {
        const std::string n = std::to_string(page);
        document += page == 4 ? "%%Page:\n" : "%%Page: " + n + " " + n + "\n";
        if (page == 2)
            document +=
                "%%BeginPageSetup\n<< /PageSize [612 792] >> setpagedevice\n%%EndPageSetup\n";
        document += "(This is page " + n + " of the document.) say\n";
    }
    return document + "%%Trailer\n%%EOF\n";
}

// Where the progress last stood.
class LastPosition final : public SplitEvents {
public:
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override { last = position; }
    std::int64_t last = -1;
};

WholeSplit split(const TempDir& dir, const PageChoice& choice, LastPosition* progress = nullptr) {
    FileSlots slots(realSystemCalls());
    slots.openSlot(1, dir.file("doc.ps"), Naming::AsPath);
    slots.openSlot(2, dir.file("odd"), Naming::AsPath);
    slots.openSlot(3, dir.file("even"), Naming::AsPath);
    LastPosition ignored;
    LastPosition& events = progress != nullptr ? *progress : ignored;
    const WholeSplit done = splitPostScript(slots, events, choice);
    slots.closeSlot(2);
    slots.closeSlot(3);
    return done;
}

// The number each page of the output says, 0 for an empty page.
std::vector<int> numbersShownBy(const std::string& path) {
    std::string why;
    const std::vector<std::string> texts = testing::pageTextsOf(testing::readFile(path), &why);
    EXPECT_FALSE(texts.empty()) << why;
    std::vector<int> numbers;
    for (const std::string& text : texts) {
        const std::vector<int> said = testing::numbersSaidOn(text);
        EXPECT_LE(said.size(), 1u) << text;
        numbers.push_back(said.empty() ? 0 : said.front());
    }
    return numbers;
}

// The ordinals of the output's %%Page: comments in order, and what its %%Pages: says.
struct PageComments {
    std::vector<int> ordinals;
    int count = -1;
};

PageComments pageCommentsOf(const std::string& path) {
    const std::string text = testing::readFile(path);
    static const std::regex kPage("%%Page: [^ \n]+ ([0-9]+)\n");
    static const std::regex kPages("%%Pages: ([0-9]+)\n");
    PageComments found;
    for (std::sregex_iterator at(text.begin(), text.end(), kPage), end; at != end; ++at)
        found.ordinals.push_back(std::stoi((*at)[1]));
    std::smatch count;
    if (std::regex_search(text, count, kPages)) found.count = std::stoi(count[1]);
    return found;
}

std::vector<int> oneToN(std::size_t n) {
    std::vector<int> ordinals;
    for (std::size_t i = 1; i <= n; ++i) ordinals.push_back(static_cast<int>(i));
    return ordinals;
}

struct SelectionCase {
    const char* title;
    PageChoice choice;
    std::vector<int> odd;  // the numbers its pages say, 0 for an empty page
    std::vector<int> even;
    WholeSplit done;  // pages, padded, taken (documentPages, wholeSequence, clipped)
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.title; }

class PostScriptSelections : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PostScriptSelections, DealThePagesTakenToTheOutputs) {
    MORVANE_NEEDS(testing::ghostscriptAvailable(), "ghostscript");
    const SelectionCase& c = GetParam();
    TempDir dir;
    testing::writeFile(dir.file("doc.ps"), numberedPostScript(5));
    const WholeSplit done = split(dir, c.choice);
    EXPECT_EQ(done.pages, c.done.pages);
    EXPECT_EQ(done.padded, c.done.padded);
    EXPECT_EQ(done.taken.documentPages, 5u);
    EXPECT_EQ(done.taken.wholeSequence, c.done.taken.wholeSequence);
    EXPECT_EQ(done.taken.clipped, c.done.taken.clipped);
    EXPECT_EQ(numbersShownBy(dir.file("odd")), c.odd);
    EXPECT_EQ(numbersShownBy(dir.file("even")), c.even);
    for (const char* output : {"odd", "even"}) {
        const PageComments comments = pageCommentsOf(dir.file(output));
        const std::size_t held = std::string(output) == "odd" ? c.odd.size() : c.even.size();
        EXPECT_EQ(comments.ordinals, oneToN(held)) << output;
        EXPECT_EQ(comments.count, static_cast<int>(held)) << output;
    }
}

PageSelection selection(std::vector<PageRange> ranges, std::uint32_t copies = 1,
                        std::uint64_t firstSheet = 0, std::uint64_t endSheet = kToTheEnd) {
    return {std::move(ranges), copies, firstSheet, endSheet};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    PostScript, PostScriptSelections,
    ::testing::Values(
        SelectionCase{"every page, reversed and padded",
                      {true, true, {}, {}},
                      {1, 3, 5}, {0, 4, 2}, {5, true, {}, false, false, {5, 5, false}}},
        SelectionCase{"ranges counted from their first page",
                      {false, false, {}, selection({{2, 2}, {4, 5}})},
                      {2, 5}, {4}, {3, false, {}, false, false, {5, 3, false}}},
        SelectionCase{"a range past the end is cut there",
                      {false, true, {}, selection({{4, 9}})},
                      {4}, {5}, {2, false, {}, false, false, {5, 2, true}}},
        SelectionCase{"copies padded to whole sheets, the pad among the backs",
                      {false, false, {}, selection({{1, 3}}, 2)},
                      {1, 3, 1, 3}, {2, 0, 2}, {7, false, {}, false, false, {5, 7, false}}},
        SelectionCase{"copies with the backs reversed and padded at the end",
                      {true, true, {}, selection({{1, 3}}, 2)},
                      {1, 3, 1, 3}, {0, 2, 0, 2}, {7, true, {}, false, false, {5, 7, false}}},
        SelectionCase{"a window of sheets from a copy's last to the next's first",
                      {false, false, {}, selection({{1, 3}}, 2, 1, 3)},
                      {3, 1}, {0, 2}, {4, false, {}, false, false, {5, 7, false}}}),
    testing::ByTitle{});
// clang-format on

// A window past the last sheet takes nothing: no output at all, and the document's pages are
// still told.
TEST(PostScriptSelection, AWindowPastTheLastSheetWritesNothing) {
    TempDir dir;
    testing::writeFile(dir.file("doc.ps"), numberedPostScript(5));
    const WholeSplit done = split(dir, {false, true, {}, selection({}, 1, 3, 5)});
    EXPECT_EQ(done.pages, 0u);
    EXPECT_FALSE(done.padded);
    EXPECT_EQ(done.taken.documentPages, 5u);
    EXPECT_EQ(done.taken.wholeSequence, 5u);
    EXPECT_EQ(testing::readFile(dir.file("odd")), "");
    EXPECT_EQ(testing::readFile(dir.file("even")), "");
}

// However little is taken, the progress ends at the document's end.
TEST(PostScriptSelection, TheProgressEndsAtTheDocumentsEndHoweverLittleIsTaken) {
    TempDir dir;
    const std::string document = numberedPostScript(40);
    testing::writeFile(dir.file("doc.ps"), document);
    const PageSelection taken[] = {selection({{3, 3}}), selection({}, 1, 30, 40), selection({})};
    for (const PageSelection& pages : taken) {
        LastPosition progress;
        split(dir, {false, false, {}, pages}, &progress);
        EXPECT_EQ(progress.last, static_cast<std::int64_t>(document.size()))
            << pageRangesText(pages.ranges) << " sheets from " << pages.firstSheet;
    }
}

// The sheet number of each front counts through the whole sequence, whatever window is printed;
// no back says one, however the backs are ordered.
TEST(PostScriptSelection, EachFrontSaysItsSheetAndNoBackDoes) {
    MORVANE_NEEDS(testing::ghostscriptAvailable(), "ghostscript");
    static const std::regex kSheet("sheet ([0-9]+)");
    TempDir dir;
    testing::writeFile(dir.file("doc.ps"), numberedPostScript(5));
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "backs reversed" : "backs in order");
        const WholeSplit done =
            split(dir, {reversed, true, {true, false}, selection({{1, 3}}, 2, 1, 4), true});
        EXPECT_EQ(done.pages, 5u);
        std::string why;
        const std::vector<std::string> fronts =
            testing::pageTextsOf(testing::readFile(dir.file("odd")), &why);
        ASSERT_EQ(fronts.size(), 3u) << why;
        const int expected[][2] = {{3, 2}, {1, 3}, {3, 4}};  // the page said, the sheet
        for (std::size_t i = 0; i < fronts.size(); ++i) {
            EXPECT_EQ(testing::numbersSaidOn(fronts[i]), std::vector<int>{expected[i][0]});
            std::smatch said;
            ASSERT_TRUE(std::regex_search(fronts[i], said, kSheet)) << fronts[i];
            EXPECT_EQ(std::stoi(said[1]), expected[i][1]) << fronts[i];
        }
        const std::vector<std::string> backs =
            testing::pageTextsOf(testing::readFile(dir.file("even")), &why);
        ASSERT_EQ(backs.size(), 3u) << why;
        for (const std::string& back : backs) EXPECT_FALSE(std::regex_search(back, kSheet));
    }
}

}  // namespace
}  // namespace morvane

// The PDF split in this process, through the module the program loads: what crosses between the
// two (the document's bytes, the outputs, a failure of either, a signal) arrives whole. Run
// under the sanitizers too, which the command line's tests of the real binary are not.

#include "split/pdf_pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "split/page_selection.hpp"
#include "split/split_events.hpp"
#include "support/failing_calls.hpp"
#include "support/hostile_pdfs.hpp"
#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/sanitized.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::TempDir;
using testing::writeFile;

class CountingEvents final : public SplitEvents {
public:
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override {
        EXPECT_GE(position, last);
        last = position;
        ++blocks;
    }
    std::int64_t last = 0;
    int blocks = 0;
};

int pagesIn(const std::string& path) {
    const testing::ShellRun count = testing::shell("qpdf --show-npages '" + path + "' 2>/dev/null");
    return count.status == 0 ? std::stoi(count.out) : -1;
}

// A 40-page PDF of groff's, made once.
const std::string& document() {
    static TempDir dir;
    static const std::string path = [] {
        writeFile(dir.file("doc.ms"), testing::numberedSource(40));
        const std::string made = dir.file("doc.pdf");
        const std::string command =
            "groff -ms -T pdf '" + dir.file("doc.ms") + "' > '" + made + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? made : std::string();
    }();
    return path;
}

#define NEEDS_A_PDF()                                               \
    MORVANE_NEEDS(!document().empty() && pagesIn(document()) == 40, \
                  "groff with its PDF device, or qpdf")

// The pages the outputs must hold, by the number each says: odd ones up, even ones up or down.
std::vector<int> numbered(int first, int last, int step) {
    std::vector<int> numbers;
    for (int page = first; step > 0 ? page <= last : page >= last; page += step)
        numbers.push_back(page);
    return numbers;
}

struct Opened {
    TempDir dir;
    FileSlots slots;
    explicit Opened(SystemCalls calls = realSystemCalls()) : slots(std::move(calls)) {
        slots.openSlot(1, document(), Naming::AsPath);
        slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
        slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    }
};

// Each output holds its pages in order, told apart by the number each page says.
TEST(PdfPages, SplitThroughTheModuleIntoTwoPdfs) {
    NEEDS_A_PDF();
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    for (const bool reverseEven : {false, true}) {
        Opened opened;
        CountingEvents events;
        const WholeSplit split = splitPdf(opened.slots, events, {reverseEven, true});
        opened.slots.closeSlot(2);
        opened.slots.closeSlot(3);
        EXPECT_EQ(split.pages, 40u);
        EXPECT_FALSE(split.padded);
        EXPECT_FALSE(split.repaired);
        EXPECT_EQ(pagesIn(opened.dir.file("odd.pdf")), 20);
        EXPECT_EQ(pagesIn(opened.dir.file("even.pdf")), 20);
        EXPECT_EQ(testing::numbersOfPdfPages(opened.dir.file("odd.pdf")), numbered(1, 39, 2));
        EXPECT_EQ(testing::numbersOfPdfPages(opened.dir.file("even.pdf")),
                  reverseEven ? numbered(40, 2, -2) : numbered(2, 40, 2))
            << (reverseEven ? "reversed" : "forward");
        EXPECT_GT(events.blocks, 0);
    }
}

// The streams the module decodes itself: a cross-reference stream with PNG predictors, and object
// streams, as qpdf writes them. Every page is there, in its place.
TEST(PdfPages, ObjectStreamsAndAPredictedCrossReferenceStreamAreRead) {
    NEEDS_A_PDF();
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    TempDir dir;
    const std::string packed = dir.file("packed.pdf");
    ASSERT_EQ(testing::shell("qpdf --object-streams=generate '" + document() + "' '" + packed + "'")
                  .status,
              0);
    ASSERT_NE(testing::readFile(packed).find("/Predictor 12"), std::string::npos);
    FileSlots slots(realSystemCalls());
    slots.openSlot(1, packed, Naming::AsPath);
    slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
    slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    CountingEvents events;
    const WholeSplit split = splitPdf(slots, events, {true, false});
    slots.closeSlot(2);
    slots.closeSlot(3);
    EXPECT_EQ(split.pages, 40u);
    EXPECT_FALSE(split.repaired) << *split.repaired;
    EXPECT_EQ(testing::numbersOfPdfPages(dir.file("odd.pdf")), numbered(1, 39, 2));
    EXPECT_EQ(testing::numbersOfPdfPages(dir.file("even.pdf")), numbered(40, 2, -2));
}

// A page of the other output that one page links to stays out of this output: the link goes
// nowhere, and neither the page nor what it shows is written here.
TEST(PdfPages, ALinkToAPageOfTheOtherOutputDoesNotBringItAlong) {
    MORVANE_NEEDS(testing::shell("command -v qpdf").status == 0, "qpdf");
    const auto page = [](int contents, const std::string& more) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
               std::to_string(contents) + " 0 R" + more + " >>";
    };
    const auto shown = [](const std::string& text) {
        const std::string operators = "BT (" + text + ") Tj ET";
        return "<< /Length " + std::to_string(operators.size()) + " >>\nstream\n" + operators +
               "\nendstream";
    };
    TempDir dir;
    writeFile(dir.file("doc.pdf"),
              testing::pdf_parts::withTable(
                  {{1, testing::pdf_parts::catalog()},
                   {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                   {3, page(5, " /Annots [7 0 R]")},
                   {4, page(6, "")},
                   {5, shown("FIRST PAGE")},
                   {6, shown("SECOND PAGE")},
                   {7, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /Fit] >>"}}));
    FileSlots slots(realSystemCalls());
    slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
    slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
    slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    CountingEvents events;
    const WholeSplit split = splitPdf(slots, events, {});
    slots.closeSlot(2);
    slots.closeSlot(3);
    EXPECT_FALSE(split.repaired) << *split.repaired;
    const auto unpacked = [&](const std::string& name) {
        return testing::shell("qpdf --qdf --object-streams=disable '" + dir.file(name) + "' -").out;
    };
    const std::string odd = unpacked("odd.pdf"), even = unpacked("even.pdf");
    EXPECT_NE(odd.find("FIRST PAGE"), std::string::npos);
    EXPECT_EQ(odd.find("SECOND PAGE"), std::string::npos);
    EXPECT_NE(even.find("SECOND PAGE"), std::string::npos);
    EXPECT_EQ(even.find("FIRST PAGE"), std::string::npos);
    EXPECT_EQ(pagesIn(dir.file("odd.pdf")), 1);
    EXPECT_EQ(pagesIn(dir.file("even.pdf")), 1);
}

// What a viewer shows of each page of a PDF, as pdftotext lays it out: the page's size as its
// media box has it, and each word's box, from the shown page's upper left corner.
struct ShownWord {
    std::string text;
    double left, top, right, bottom;
};
struct ShownPage {
    double width = 0, height = 0;
    std::vector<ShownWord> words;
};

std::vector<ShownPage> shownPages(const std::string& path) {
    static const std::regex kPage(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    static const std::regex kWord(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<ShownPage> pages;
    std::istringstream lines(testing::shell("pdftotext -q -bbox '" + path + "' - 2>/dev/null").out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, kPage)) {
            pages.push_back({std::stod(found[1]), std::stod(found[2]), {}});
        } else if (std::regex_search(line, found, kWord) && !pages.empty()) {
            pages.back().words.push_back({found[5], std::stod(found[1]), std::stod(found[2]),
                                          std::stod(found[3]), std::stod(found[4])});
        }
    }
    return pages;
}

// The sheet number a page says ("sheet 7"), or 0 for none.
int sheetSaidOn(const std::string& pageText) {
    static const std::regex kSheet("sheet ([0-9]+)");
    std::smatch said;
    return std::regex_search(pageText, said, kSheet) ? std::stoi(said[1]) : 0;
}

std::vector<std::string> pageTextsOfPdf(const std::string& path) {
    const std::string text = testing::shell("pdftotext -q '" + path + "' -").out;
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    return pages;
}

PageChoice choiceOf(const std::string& ranges, std::uint32_t copies) {
    PageChoice choice;
    if (!ranges.empty()) choice.selection.ranges = readPageRanges(ranges).ranges;
    choice.selection.copies = copies;
    return choice;
}

// The pages taken, the copies made and the window of sheets, dealt to the outputs: the document's
// page each output page says (0 for an empty one), the sheet numbered on each front, and the
// split's counts.
TEST(PdfPages, TheSelectionIsDealtToTheOutputs) {
    NEEDS_A_PDF();
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    struct Case {
        std::string pages;
        std::uint32_t copies;
        std::uint64_t firstSheet, endSheet;
        bool reverseEven, pad, numberSheets;
        std::vector<int> odd, even, sheets;
        std::uint64_t dealt;
        bool padded;
        std::uint64_t whole;
        bool clipped;
    };
    const std::uint64_t end = kToTheEnd;
    const std::vector<Case> cases{
        {"2-5", 1, 0, end, false, false, true, {2, 4}, {3, 5}, {1, 2}, 4, false, 4, false},
        {"1-3",
         2,
         0,
         end,
         false,
         false,
         true,
         {1, 3, 1, 3},
         {2, 0, 2},
         {1, 2, 3, 4},
         7,
         false,
         7,
         false},
        {"1-3",
         2,
         0,
         end,
         true,
         true,
         true,
         {1, 3, 1, 3},
         {0, 2, 0, 2},
         {1, 2, 3, 4},
         7,
         true,
         7,
         false},
        {"", 1, 2, 4, false, false, true, {5, 7}, {6, 8}, {3, 4}, 4, false, 40, false},
        {"1-3", 3, 1, 3, false, false, true, {3, 1}, {0, 2}, {2, 3}, 4, false, 11, false},
        {"1-3", 3, 1, 3, true, false, true, {3, 1}, {2, 0}, {2, 3}, 4, false, 11, false},
        {"39-45", 1, 0, end, false, true, true, {39}, {40}, {1}, 2, false, 2, true},
        {"3-5,9", 1, 0, end, true, false, false, {3, 5}, {9, 4}, {0, 0}, 4, false, 4, false},
        {"41-50", 1, 0, end, false, true, true, {}, {}, {}, 0, false, 0, true},
        {"", 2, 40, end, false, false, true, {}, {}, {}, 0, false, 80, false},
    };
    for (const Case& c : cases) {
        const std::string name = (c.pages.empty() ? "every page" : c.pages) + " x" +
                                 std::to_string(c.copies) + " sheets " +
                                 std::to_string(c.firstSheet) + (c.reverseEven ? " reversed" : "") +
                                 (c.pad ? " padded" : "");
        PageChoice choice = choiceOf(c.pages, c.copies);
        choice.selection = choice.selection.sheets(c.firstSheet, c.endSheet);
        choice.reverseEven = c.reverseEven;
        choice.pad = c.pad;
        choice.numberSheets = c.numberSheets;
        Opened opened;
        CountingEvents events;
        const WholeSplit split = splitPdf(opened.slots, events, choice);
        opened.slots.closeSlot(2);
        opened.slots.closeSlot(3);
        EXPECT_EQ(split.pages, c.dealt) << name;
        EXPECT_EQ(split.padded, c.padded) << name;
        EXPECT_EQ(split.taken.documentPages, 40u) << name;
        EXPECT_EQ(split.taken.wholeSequence, c.whole) << name;
        EXPECT_EQ(split.taken.clipped, c.clipped) << name;
        const std::string odd = opened.dir.file("odd.pdf"), even = opened.dir.file("even.pdf");
        if (c.dealt == 0) {
            EXPECT_EQ(testing::readFile(odd), "") << name;
            EXPECT_EQ(testing::readFile(even), "") << name;
            continue;
        }
        EXPECT_EQ(testing::numbersOfPdfPages(odd), c.odd) << name;
        EXPECT_EQ(testing::numbersOfPdfPages(even), c.even) << name;
        std::vector<int> fronts, backs;
        for (const std::string& page : pageTextsOfPdf(odd)) fronts.push_back(sheetSaidOn(page));
        for (const std::string& page : pageTextsOfPdf(even)) backs.push_back(sheetSaidOn(page));
        EXPECT_EQ(fronts, c.sheets) << name;
        EXPECT_EQ(backs, std::vector<int>(c.even.size(), 0)) << name;
    }
}

// A page printed more than once is a page object of its own at each place, so the outputs are
// sound PDFs, and an even page turned for its back is turned once at each place, not once for
// every place it has.
TEST(PdfPages, APageTakenTwiceIsAPageOfItsOwnEachTime) {
    NEEDS_A_PDF();
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    PageChoice choice = choiceOf("1-4", 2);
    choice.turnEven = {true, true};
    choice.numberSheets = true;
    Opened opened;
    CountingEvents events;
    const WholeSplit split = splitPdf(opened.slots, events, choice);
    opened.slots.closeSlot(2);
    opened.slots.closeSlot(3);
    EXPECT_TRUE(split.evenTurned);
    for (const char* output : {"odd.pdf", "even.pdf"}) {
        const std::string path = opened.dir.file(output);
        const testing::ShellRun check = testing::shell("qpdf --check '" + path + "' 2>&1");
        EXPECT_EQ(check.status, 0) << output << ": " << check.out;
        EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << output << ": " << check.out;
        const std::string listed = testing::shell("qpdf --show-pages '" + path + "'").out;
        static const std::regex kPageObject(R"(^page [0-9]+: ([0-9]+ [0-9]+ R))");
        std::set<std::string> objects;
        std::istringstream lines(listed);
        int pages = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch found;
            if (!std::regex_search(line, found, kPageObject)) continue;
            ++pages;
            EXPECT_TRUE(objects.insert(found[1]).second)
                << output << " lists " << found[1] << " twice:\n"
                << listed;
        }
        EXPECT_EQ(pages, 4) << output;
    }
    EXPECT_EQ(testing::numbersOfPdfPages(opened.dir.file("even.pdf")),
              (std::vector<int>{2, 4, 2, 4}));
    // The page's own text stands at its top: at the shown bottom on a page turned halfway.
    const auto shownAtTheBottom = [](const ShownPage& page) {
        const auto first = std::find_if(page.words.begin(), page.words.end(),
                                        [](const ShownWord& word) { return word.text == "This"; });
        return first != page.words.end() && first->top > page.height / 2;
    };
    for (const ShownPage& page : shownPages(opened.dir.file("odd.pdf")))
        EXPECT_FALSE(shownAtTheBottom(page)) << "a front turned";
    const std::vector<ShownPage> backs = shownPages(opened.dir.file("even.pdf"));
    ASSERT_EQ(backs.size(), 4u);
    for (std::size_t at = 0; at < backs.size(); ++at)
        EXPECT_TRUE(shownAtTheBottom(backs[at])) << "back " << at + 1 << " not turned halfway";
}

// A PDF of hand-made pages, each its dictionary's own keys (after /Type, /Parent) and its
// content; the font /F1 is Helvetica, in every page's resources.
std::string pagesOfTheirOwn(const std::vector<std::pair<std::string, std::string>>& pages) {
    std::map<int, std::string> objects{
        {1, testing::pdf_parts::catalog()},
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    std::string kids;
    int number = 4;
    for (const auto& [keys, content] : pages) {
        kids += std::to_string(number) + " 0 R ";
        objects[number] = "<< /Type /Page /Parent 2 0 R " + keys + " /Contents " +
                          std::to_string(number + 1) +
                          " 0 R /Resources << /Font << /F1 3 0 R >> >> >>";
        objects[number + 1] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                              content + "\nendstream";
        number += 2;
    }
    objects[2] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return testing::pdf_parts::withTable(objects);
}

// The sheet number stands upright in the lower right corner of the page as it is shown, however
// the page is turned, wherever its boxes begin, and whatever state its own drawing leaves.
TEST(PdfPages, TheSheetNumberStandsInTheShownPagesCorner) {
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    // What is shown (the crop box, or else the media box, turned) as pdftotext places it: from
    // the upper left corner of the media box as shown.
    struct Shown {
        double left, top, right, bottom;
    };
    struct Case {
        std::string keys;
        std::string content;
        Shown box;
    };
    const std::string text = "BT /F1 12 Tf 150 500 Td (Words) Tj ET";
    const Shown upright{0, 0, 612, 792}, across{0, 0, 792, 612};
    const std::vector<Case> cases{
        {"/MediaBox [0 0 612 792]", text, upright},
        {"/MediaBox [0 0 612 792] /Rotate 90", text, across},
        {"/MediaBox [0 0 612 792] /Rotate 180", text, upright},
        {"/MediaBox [0 0 612 792] /Rotate -90", text, across},
        {"/MediaBox [100 200 712 992]", text, upright},
        {"/MediaBox [0 0 612 792] /CropBox [50 60 562 732]", text, {50, 60, 562, 732}},
        {"/MediaBox [0 0 612 792] /CropBox [50 60 562 732] /Rotate 270", text, {60, 50, 732, 562}},
        {"/MediaBox [612 792 0 0] /Rotate 90", text, across},
        // Drawing that leaves its state changed: scaled up, moved, filled white, clipped.
        {"/MediaBox [0 0 612 792]", text + " 4 0 0 4 300 300 cm 1 g 0 0 10 10 re W n", upright},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("doc.pdf"), pagesOfTheirOwn({{c.keys, c.content}}));
        FileSlots slots(realSystemCalls());
        slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
        slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
        slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
        CountingEvents events;
        PageChoice choice;
        choice.numberSheets = true;
        const WholeSplit split = splitPdf(slots, events, choice);
        slots.closeSlot(2);
        slots.closeSlot(3);
        EXPECT_FALSE(split.repaired) << c.keys << ": " << *split.repaired;
        const std::vector<ShownPage> shown = shownPages(dir.file("odd.pdf"));
        ASSERT_EQ(shown.size(), 1u) << c.keys;
        const std::vector<ShownWord>& words = shown[0].words;
        const auto said = [&](const std::string& word) {
            return std::find_if(words.begin(), words.end(),
                                [&](const ShownWord& w) { return w.text == word; });
        };
        EXPECT_NE(said("Words"), words.end()) << c.keys << ": the page's own text is gone";
        const auto number = said("sheet");
        ASSERT_NE(number, words.end()) << c.keys << " " << c.content;
        ASSERT_NE(number + 1, words.end()) << c.keys;
        EXPECT_EQ((number + 1)->text, "1") << c.keys;
        const std::string where = c.keys + " " + c.content + ": at " +
                                  std::to_string(number->left) + "," + std::to_string(number->top) +
                                  " to " + std::to_string(number->right) + "," +
                                  std::to_string(number->bottom);
        EXPECT_GT(number->right - number->left, number->bottom - number->top) << where;
        EXPECT_LT(number->bottom - number->top, 10) << where;
        EXPECT_GT(number->left, c.box.right - (c.box.right - c.box.left) / 4) << where;
        EXPECT_LT(number->right, c.box.right - 10) << where;
        EXPECT_GT(number->top, c.box.bottom - 30) << where;
        EXPECT_LT(number->bottom, c.box.bottom - 5) << where;
    }
}

// Every empty page is as large as the page on the other side of its sheet: a copy's pad and the
// pad of --pad like the last page taken, not the document's last page.
TEST(PdfPages, PadsAreAsLargeAsThePageBeforeThem) {
    MORVANE_NEEDS(testing::shell("command -v pdftotext").status == 0, "pdftotext");
    const auto page = [](int width, int height) {
        return std::pair<std::string, std::string>{
            "/MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) + "]",
            "BT /F1 12 Tf 20 20 Td (Page) Tj ET"};
    };
    TempDir dir;
    writeFile(dir.file("doc.pdf"),
              pagesOfTheirOwn({page(612, 792), page(300, 400), page(500, 450), page(200, 700)}));
    FileSlots slots(realSystemCalls());
    slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
    slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
    slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
    CountingEvents events;
    PageChoice choice = choiceOf("1-3", 2);
    choice.pad = true;
    const WholeSplit split = splitPdf(slots, events, choice);
    slots.closeSlot(2);
    slots.closeSlot(3);
    EXPECT_TRUE(split.padded);
    std::vector<std::pair<double, double>> sizes;
    std::vector<bool> empty;
    for (const ShownPage& shown : shownPages(dir.file("even.pdf"))) {
        sizes.emplace_back(shown.width, shown.height);
        empty.push_back(shown.words.empty());
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{
                         {300, 400}, {500, 450}, {300, 400}, {500, 450}}));
    EXPECT_EQ(empty, (std::vector<bool>{false, true, false, true}));
}

// The shape that decides the even pages' turn is that of the first page taken, whatever the
// window of sheets: the same for every batch of one selection.
TEST(PdfPages, TheTurnFollowsTheShapeOfTheFirstPageTaken) {
    const auto page = [](int width, int height) {
        return std::pair<std::string, std::string>{
            "/MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) + "]", ""};
    };
    TempDir dir;
    writeFile(dir.file("doc.pdf"), pagesOfTheirOwn({page(612, 792), page(792, 612), page(792, 612),
                                                    page(612, 792), page(612, 792)}));
    struct Case {
        std::string pages;
        std::uint64_t firstSheet;
        bool landscape;
    };
    for (const Case& c :
         std::vector<Case>{{"", 0, false}, {"2-", 0, true}, {"2-", 1, true}, {"4-", 0, false}}) {
        FileSlots slots(realSystemCalls());
        slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
        slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
        slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
        CountingEvents events;
        PageChoice choice = choiceOf(c.pages, 1);
        choice.selection = choice.selection.sheets(c.firstSheet, kToTheEnd);
        choice.turnEven = {false, true};
        const WholeSplit split = splitPdf(slots, events, choice);
        EXPECT_EQ(split.landscape, c.landscape) << c.pages << " from sheet " << c.firstSheet;
        EXPECT_EQ(split.evenTurned, c.landscape) << c.pages << " from sheet " << c.firstSheet;
    }
}

// A write that fails in the module's middle is the slot's own failure, with its errno and name,
// as any other write's; so is a read of the document.
TEST(PdfPages, FailuresOfTheSlotsComeBackAsTheirFileErrors) {
    NEEDS_A_PDF();
    for (const bool reading : {false, true}) {
        FailingCalls failing;
        Opened opened(failing.calls());
        if (reading) {
            failing.readPath = document();
            failing.readErrno = EIO;
        } else {
            failing.writePath = opened.dir.file("even.pdf");
            failing.writeBudget = 1000;
            failing.writeErrno = ENOSPC;
        }
        CountingEvents events;
        try {
            splitPdf(opened.slots, events, {});
            ADD_FAILURE() << "split with a failing " << (reading ? "read" : "write");
        } catch (const FileError& failed) {
            EXPECT_EQ(failed.failure().slot, reading ? 1 : 3);
            EXPECT_EQ(failed.failure().step, reading ? FileStep::Read : FileStep::Write);
            EXPECT_EQ(failed.failure().systemError, reading ? EIO : ENOSPC);
            EXPECT_EQ(failed.failure().name, reading ? document() : opened.dir.file("even.pdf"));
        }
    }
}

// A document made to harm its reader is refused with its reason, in the module's own process: the
// recursion, the decoding and the checks of what was written all run here under the sanitizers.
TEST(PdfPages, HostileDocumentsAreRefusedWithTheirReason) {
    const std::size_t mebibyte = std::size_t{1} << 20;
    const std::vector<std::pair<std::string, std::string>> cases{
        {testing::deepPageTree(20000), "the PDF's page tree is more than 256 levels deep"},
        {testing::loopingPageTree(), "the PDF's page tree reaches one of its nodes twice (a loop)"},
        {testing::deepDictionary(100000), "page 1 of the PDF is damaged beyond repair"},
        {testing::pagesLost(3), "the PDF has no pages that can be found"},
        {testing::objectStreamBomb(1, testing::plainOrSanitized<std::size_t>(600, 200) * mebibyte),
         "one of its compressed streams decodes to more than 128 MiB"},
        {testing::objectStreamBomb(5, 110 * mebibyte),
         "its compressed objects decode to more than 512 MiB"}};
    for (const auto& [document, said] : cases) {
        TempDir dir;
        writeFile(dir.file("doc.pdf"), document);
        FileSlots slots(realSystemCalls());
        slots.openSlot(1, dir.file("doc.pdf"), Naming::AsPath);
        slots.openSlot(2, dir.file("odd.pdf"), Naming::AsPath);
        slots.openSlot(3, dir.file("even.pdf"), Naming::AsPath);
        CountingEvents events;
        try {
            splitPdf(slots, events, {});
            ADD_FAILURE() << "split: " << said;
        } catch (const UnsplittableDocument& refused) {
            EXPECT_EQ(refused.why.substr(0, said.size()), said);
            EXPECT_FALSE(refused.remedy.empty()) << said;
        }
    }
}

// A terminating signal stops the split at the next page, as the program's end by that signal.
// In a child process of its own: the signal stays recorded for the rest of the process.
TEST(PdfPages, ASignalEndsTheSplitAsTheProgramsEnd) {
    NEEDS_A_PDF();
    EXPECT_EXIT(
        {
            installTerminationHandlers();
            Opened opened;
            CountingEvents events;
            ::raise(SIGUSR1);
            int status = 1;
            try {
                splitPdf(opened.slots, events, {});
            } catch (const ProgramEnd& end) {
                if (end.way() == ProgramEnd::Way::Signal && end.code() == SIGUSR1) status = 0;
            }
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane

// The even pages turned 180° by the split itself: where a PostScript page's turn goes, what shape
// a document's pages are, and the outputs read back: a PDF's rotations, and where each page of a
// PostScript output puts its ink.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_slots.hpp"
#include "split/pdf_pages.hpp"
#include "split/postscript_layout.hpp"
#include "split/postscript_pages.hpp"
#include "split/split_events.hpp"
#include "support/case_names.hpp"
#include "support/hostile_pdfs.hpp"
#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/page_ink.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::TempDir;
using testing::writeFile;

// The span points into the text's own memory and copies nothing, so the text must outlive it. The
// scan below keeps to this, since the document it cuts from lives through the whole loop.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Scans the document as if it were read in pieces of `block` bytes. The block size may be zero
// only for an empty document: the loop steps by it and would otherwise never end.
PostScriptLayout scan(std::string_view document, std::size_t block) {
    PostScriptScanner scanner;
    // The last piece may be short, since substr stops at the end of the text: 12 bytes in blocks
    // of 5 are fed as 5, 5 and 2. An empty document feeds nothing and goes straight to finish.
    for (std::size_t at = 0; at < document.size(); at += block)
        scanner.feed(bytesOf(document.substr(at, block)));
    return scanner.finish();
}

// Every page of the document planned in order, turned, and put back together.
std::string turnedWhole(std::string_view document, const PostScriptLayout& layout) {
    std::string output;
    // The identity function keeps the pages in the document's order, and the closing `true` asks
    // for the turn. Every page is planned here, odd ones included, so one document shows where the
    // turn goes on each of its pages.
    planPostScriptOutput(
        layout, layout.pages.size(), [](std::size_t i) { return i; },
        [&](const OutputPiece& piece) {
            // A piece either carries text of its own, which is inserted as it stands, or has empty
            // text and names a range of the document by offset and length. Joining both kinds in
            // the order they arrive gives the whole output.
            output += piece.text.empty() ? std::string(document.substr(piece.offset, piece.length))
                                         : piece.text;
        },
        true);
    return output;
}

// Both strings are whole documents, so a case also checks that every byte around the turn stays as
// it was. The word TURN must not occur in a case for any other purpose, since each occurrence is
// replaced.
struct TurnCase {
    const char* title;
    std::string document;
    std::string turned;  // with "TURN" for the transform
};

// GoogleTest finds this by the argument's type and shows the title for a parameter, where it would
// otherwise dump the struct's bytes.
void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.title; }

class PostScriptTurns : public ::testing::TestWithParam<TurnCase> {};

// The turn goes after everything that starts the page: its comments and its setup, which may set
// the page device and so undo a transform made before it. Whatever blocks the document comes in.
TEST_P(PostScriptTurns, GoAfterWhatStartsThePage) {
    const TurnCase& c = GetParam();
    std::string expected = c.turned;
    // The search starts from the front again after each replacement, so it ends only as long as
    // kPageTurn does not itself contain TURN. The 4 is the length of that word.
    for (std::size_t at; (at = expected.find("TURN")) != std::string::npos;)
        expected.replace(at, 4, kPageTurn);
    // Blocks of one byte put a boundary inside every comment and between every CR and its LF,
    // blocks of five cut lines at changing places, and the last size feeds the document in one go.
    // All three must give the same layout.
    for (const std::size_t block : {std::size_t{1}, std::size_t{5}, c.document.size()}) {
        const PostScriptLayout layout = scan(c.document, block);
        // The turn is expected as a line feed and the transform, put before the line end already
        // there. So after a CR LF line the output reads "%%EndPageSetup", LF, the turn, then the
        // old CR LF, and a last line without an end still gets the turn on a line of its own.
        EXPECT_EQ(turnedWhole(c.document, layout), expected) << "in blocks of " << block;
    }
}

// It promises two pages, and the cases built on it have two. The cases with a single page or with
// CR LF line ends write their own header instead.
const std::string kHead = "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    PostScript, PostScriptTurns,
    ::testing::Values(
        TurnCase{"right after the page comment",
                 kHead + "%%Page: 1 1\nA\n%%Page: 2 2\nB\n%%Trailer\n%%EOF\n",
                 kHead + "%%Page: 1 1\nTURN\nA\n%%Page: 2 2\nTURN\nB\n%%Trailer\n%%EOF\n"},
        TurnCase{"after the page's own comments and their continuations",
                 kHead + "%%Page: 1 1\n%%PageBoundingBox: 0 0 9 9\n%%PageResources: font A\n"
                         "%%+ font B\nA\n%%Page: 2 2\n%%PageOrientation: Portrait\nB\n%%EOF\n",
                 kHead + "%%Page: 1 1\n%%PageBoundingBox: 0 0 9 9\n%%PageResources: font A\n"
                         "%%+ font B\nTURN\nA\n%%Page: 2 2\n%%PageOrientation: Portrait\nTURN\nB\n"
                         "%%EOF\n"},
        TurnCase{"after the page setup, whatever it holds",
                 kHead + "%%Page: 1 1\n%%PageBoundingBox: 0 0 9 9\n%%BeginPageSetup\n"
                         "<< /PageSize [842 595] >> setpagedevice\n% a remark\n\n%%PageX\n"
                         "%%EndPageSetup\nA\n%%Page: 2 2\nB\n",
                 kHead + "%%Page: 1 1\n%%PageBoundingBox: 0 0 9 9\n%%BeginPageSetup\n"
                         "<< /PageSize [842 595] >> setpagedevice\n% a remark\n\n%%PageX\n"
                         "%%EndPageSetup\nTURN\nA\n%%Page: 2 2\nTURN\nB\n"},
        TurnCase{"a setup never ended leaves it after the page's comments",
                 kHead + "%%Page: 1 1\n%%PageBoundingBox: 0 0 9 9\n%%BeginPageSetup\nS\n"
                         "%%Page: 2 2\n%%BeginPageSetup\nS\n%%Trailer\n",
                 kHead + "%%Page: 1 1\n%%PageBoundingBox: 0 0 9 9\nTURN\n%%BeginPageSetup\nS\n"
                         "%%Page: 2 2\nTURN\n%%BeginPageSetup\nS\n%%Trailer\n"},
        TurnCase{"a comment after the page's body is not part of its start",
                 kHead + "%%Page: 1 1\nA\n%%PageTrailer\n%%Page: 2 2\n%%BeginDocument: x.eps\n"
                         "%%EndDocument\nB\n",
                 kHead + "%%Page: 1 1\nTURN\nA\n%%PageTrailer\n%%Page: 2 2\nTURN\n"
                         "%%BeginDocument: x.eps\n%%EndDocument\nB\n"},
        TurnCase{"a page setup inside an embedded document is its own",
                 kHead + "%%Page: 1 1\n%%BeginDocument: x.eps\n%%BeginPageSetup\n"
                         "%%EndPageSetup\n%%EndDocument\nA\n%%Page: 2 2\nB\n",
                 kHead + "%%Page: 1 1\nTURN\n%%BeginDocument: x.eps\n%%BeginPageSetup\n"
                         "%%EndPageSetup\n%%EndDocument\nA\n%%Page: 2 2\nTURN\nB\n"},
        TurnCase{"a setup ended past the end of the pages is none of the page's",
                 "%!PS\n%%Page: 1 1\n%%BeginPageSetup\nS\n%%EOF\n%%EndPageSetup\n",
                 "%!PS\n%%Page: 1 1\nTURN\n%%BeginPageSetup\nS\n%%EOF\n%%EndPageSetup\n"},
        TurnCase{"lines ended by CR LF keep their ends, and a last line without one",
                 "%!PS\r\n%%Page: 1 1\r\n%%BeginPageSetup\r\nS\r\n%%EndPageSetup\r\nA\r\n"
                 "%%Page: 2 2",
                 "%!PS\r\n%%Page: 1 1\r\n%%BeginPageSetup\r\nS\r\n%%EndPageSetup\nTURN\r\nA\r\n"
                 "%%Page: 2 2\nTURN"}),
    testing::ByTitle{});
// clang-format on

struct ShapeCase {
    const char* title;
    // Whole comment lines, each with its line feed, put between the first line and %%EndComments;
    // empty when the header says nothing of the shape.
    std::string header;
    bool wide;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.title; }

class PostScriptShapes : public ::testing::TestWithParam<ShapeCase> {};

// Each document repeats a wide box of 900 by 10 and a landscape orientation after the header,
// where neither may count. A scanner that listened to them would call every case wide, and the
// cases that expect false would fail.
TEST_P(PostScriptShapes, AreToldByTheHeader) {
    const ShapeCase& c = GetParam();
    const std::string document =
        "%!PS-Adobe-3.0\n" + c.header +
        "%%EndComments\n%%Page: 1 1\n%%BoundingBox: 0 0 900 10\n"
        "%%Orientation: Landscape\nA\n%%Trailer\n%%BoundingBox: 0 0 900 10\n%%EOF\n";
    EXPECT_EQ(scan(document, document.size()).wide, c.wide);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    PostScript, PostScriptShapes,
    ::testing::Values(
        ShapeCase{"nothing said is upright", "", false},
        ShapeCase{"a tall box", "%%BoundingBox: 0 0 595 842\n", false},
        ShapeCase{"a wide box", "%%BoundingBox: 10 20 852 615\n", true},
        ShapeCase{"a box at the end counts as none", "%%BoundingBox: (atend)\n", false},
        ShapeCase{"the media wins over the box",
                  "%%BoundingBox: 0 0 500 800\n%%DocumentMedia: A4L 842 595 80 () ()\n", true},
        ShapeCase{"the first media is the document's",
                  "%%DocumentMedia: A4 595 842 80 () ()\n%%+ A4L 842 595 80 () ()\n", false},
        ShapeCase{"landscape pages are wide whatever the media",
                  "%%Orientation: Landscape\n%%DocumentMedia: A4 595 842 80 () ()\n", true},
        ShapeCase{"portrait leaves it to the media",
                  "%%Orientation: Portrait\n%%DocumentMedia: A4L 842 595 80 () ()\n", true},
        ShapeCase{"a box inside an embedded document is its own",
                  "%%BeginDocument: x.eps\n%%BoundingBox: 0 0 900 10\n%%EndDocument\n", false}),
    testing::ByTitle{});
// clang-format on

class NoEvents final : public SplitEvents {
public:
    // These tests look only at the finished outputs and the returned WholeSplit, so both reports
    // are dropped.
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t, std::size_t) override {}
};

// The document split into odd.* and even.* of the directory.
WholeSplit split(WholeSplitter splitter, const std::string& document, const TempDir& dir,
                 const PageChoice& choice) {
    FileSlots slots(realSystemCalls());
    // The slot numbers are fixed roles: 1 is the document, 2 takes the odd pages and 3 the even
    // ones. Swapping 2 and 3 would swap the outputs that every test below reads back.
    slots.openSlot(1, document, Naming::AsPath);
    slots.openSlot(2, dir.file("odd"), Naming::AsPath);
    slots.openSlot(3, dir.file("even"), Naming::AsPath);
    NoEvents events;
    const WholeSplit done = splitter(slots, events, choice);
    // The callers read both outputs by path as soon as this returns, so the two are closed first.
    slots.closeSlot(2);
    slots.closeSlot(3);
    return done;
}

// Five pages with a square near the top-left corner of each; two set up their own page device,
// which resets the transformation.
const std::string kMarkedPostScript =
    "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\n%%Pages: 5\n%%EndComments\n%%BeginProlog\n"
    "/square { 30 currentpagedevice /PageSize get 1 get 90 sub 60 60 rectfill } def\n"
    "%%EndProlog\n"
    "%%Page: 1 1\nsquare showpage\n"
    "%%Page: 2 2\n%%BeginPageSetup\n<< /PageSize [842 595] >> setpagedevice\n%%EndPageSetup\n"
    "square showpage\n"
    "%%Page: 3 3\n%%PageOrientation: Portrait\nsquare showpage\n"
    "%%Page: 4 4\n%%PageBoundingBox: 0 0 612 792\n%%BeginPageSetup\n"
    "<< /PageSize [612 792] >> setpagedevice\n%%EndPageSetup\nsquare showpage\n"
    "%%Page: 5 5\nsquare showpage\n%%Trailer\n%%EOF\n";

// One entry for each page, with no box for a page without ink. An empty vector means the pages
// could not be had at all, and the reason goes into the failure. EXPECT is used because ASSERT
// cannot stand in a function that returns a value; the callers' check of the size then stops the
// test.
std::vector<std::optional<testing::InkBox>> inkOf(const std::string& path) {
    std::string why;
    auto ink = testing::inkOfPages(testing::readFile(path), &why);
    EXPECT_FALSE(ink.empty()) << why;
    return ink;
}

TEST(TurnedPages, PostScriptEvenPagesComeOutTurnedAndTheOddOnesAsTheyWere) {
    MORVANE_NEEDS(testing::ghostscriptAvailable(), "ghostscript");
    TempDir dir;
    writeFile(dir.file("doc.ps"), kMarkedPostScript);
    for (const bool turned : {false, true}) {
        // The choice reads: even pages reversed, padded to the count of the odd ones, and turned
        // by the answer for upright documents, with the answer for wide ones left at no. Five
        // pages give 1, 3 and 5 against 2 and 4, so one empty page is added.
        const WholeSplit done =
            split(splitPostScript, dir.file("doc.ps"), dir, {true, true, {turned, false}});
        EXPECT_EQ(done.evenTurned, turned);
        // The header's box of 612 by 792 decides for the whole document, although page 2 sets
        // itself a page of 842 by 595.
        EXPECT_FALSE(done.landscape);
        const auto odd = inkOf(dir.file("odd"));
        ASSERT_EQ(odd.size(), 3u);
        for (const auto& page : odd) EXPECT_TRUE(page && testing::nearTopLeft(*page));
        // Reversed and padded: the empty page, then 4 and 2.
        const auto even = inkOf(dir.file("even"));
        // This must stop the test on a mismatch, since the lines below index into the vector.
        ASSERT_EQ(even.size(), 3u);
        EXPECT_FALSE(even[0]);
        for (std::size_t page = 1; page < even.size(); ++page) {
            ASSERT_TRUE(even[page]) << "page " << page;
            // On a page of 612 by 792 the square covers x 30 to 90 and y 702 to 762, near the top
            // left. Turned by 180 degrees it covers x 522 to 582 and y 30 to 90, near the bottom
            // right. Pages 2 and 4 both set a page device, so a turn made before that setup would
            // be lost and the ink would stay at the top.
            EXPECT_TRUE(turned ? testing::nearBottomRight(*even[page])
                               : testing::nearTopLeft(*even[page]))
                << "page " << page << (turned ? " turned" : " upright") << " has ink at "
                << even[page]->middleX() << ", " << even[page]->middleY();
        }
    }
}

TEST(TurnedPages, PostScriptPagesAreTurnedByTheAnswerForTheirShape) {
    TempDir dir;
    writeFile(dir.file("wide.ps"),
              "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 842 595\n%%EndComments\n%%Page: 1 1\nA\n"
              "%%Page: 2 2\nB\n%%EOF\n");
    // Exactly one of the two answers is yes in each round, so taking the answer for the wrong
    // shape turns the pages when they should stay, or the other way round. Only the text of the
    // outputs is searched, so this test needs no interpreter.
    for (const bool forWide : {false, true}) {
        const WholeSplit done =
            split(splitPostScript, dir.file("wide.ps"), dir, {false, false, {!forWide, forWide}});
        EXPECT_TRUE(done.landscape);
        EXPECT_EQ(done.evenTurned, forWide);
        EXPECT_EQ(testing::readFile(dir.file("even")).find(kPageTurn) != std::string::npos,
                  forWide);
        EXPECT_EQ(testing::readFile(dir.file("odd")).find(kPageTurn), std::string::npos);
    }
}

// Each page's rotation as a viewer shows it, in the file's order.
std::vector<int> rotationsOf(const std::string& path) {
    // pdfinfo prints a line for each page only when given a range, and it stops at the document's
    // last page, so 999 merely has to exceed the page counts used here. The path stands in single
    // quotes and so must not contain one.
    const testing::ShellRun info = testing::shell("pdfinfo -f 1 -l 999 '" + path + "' 2>&1");
    EXPECT_EQ(info.status, 0) << info.out;
    static const std::regex kRotation("Page +[0-9]+ rot: +([0-9]+)");
    std::vector<int> rotations;
    for (std::sregex_iterator at(info.out.begin(), info.out.end(), kRotation), end; at != end; ++at)
        rotations.push_back(std::stoi((*at)[1]));
    return rotations;
}

// Every page draws from object 9, so each document built with this must define that object. `more`
// follows directly after "R" and has to begin with a space unless it is empty.
std::string page(int parent, const std::string& more) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents 9 0 R" + more +
           " >>";
}

// Six pages: none turned, one turned on the page, two turned by the node of the tree they are
// under, one of them turned again on itself, and one turned backwards.
std::string rotatedPdf() {
    // A page's own /Rotate replaces the one it would inherit and is not added to it. In reading
    // order the six pages therefore show 0, 90, 90, 90, 180 and 270, the last from -90. The odd
    // output gets 0, 90, 180 and the even one 90, 90, 270 before any turn.
    return testing::pdf_parts::withTable(
        {{1, testing::pdf_parts::catalog()},
         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 10 0 R] /Count 6 /MediaBox [0 0 612 792] >>"},
         {3, page(2, "")},
         {4, page(2, " /Rotate 90")},
         {5, page(10, "")},
         {6, page(10, "")},
         {7, page(10, " /Rotate 180")},
         {8, page(10, " /Rotate -90")},
         {9, "<< /Length 14 >>\nstream\n0 0 10 10 re f\nendstream"},
         {10,
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R 8 0 R] /Count 4 "
          "/Rotate 90 >>"}});
}

TEST(TurnedPages, PdfEvenPagesAreTurnedByTheirRotationFromWhereverItCame) {
    MORVANE_NEEDS(testing::shell("command -v pdfinfo").status == 0, "pdfinfo");
    TempDir dir;
    writeFile(dir.file("doc.pdf"), rotatedPdf());
    struct Case {
        PageChoice choice;
        std::vector<int> even;
    };
    // The turn adds 180 to what each page shows, modulo 360: 90, 90, 270 become 270, 270, 90,
    // since 270 + 180 = 450 wraps to 90. The second case gives the same pages reversed. The third
    // says yes only for wide documents, and this one is upright, so its pages keep their
    // rotations.
    for (const Case& c : {Case{{false, false, {true, false}}, {270, 270, 90}},
                          Case{{true, false, {true, true}}, {90, 270, 270}},
                          Case{{false, false, {false, true}}, {90, 90, 270}}}) {
        const WholeSplit done = split(splitPdf, dir.file("doc.pdf"), dir, c.choice);
        EXPECT_FALSE(done.landscape);
        EXPECT_EQ(done.evenTurned, c.choice.turnEven.portrait);
        // The same in all three cases: neither the turn nor the reversal of the even pages may
        // reach the odd output.
        EXPECT_EQ(rotationsOf(dir.file("odd")), (std::vector<int>{0, 90, 180}));
        EXPECT_EQ(rotationsOf(dir.file("even")), c.even);
    }
}

struct PdfShapeCase {
    const char* title;
    // The box as PDF text, corners in any order; it belongs to the first page only.
    std::string mediaBox;
    std::string rotate;  // on the first page, or "tree" for the root's
    bool wide;
};

void PrintTo(const PdfShapeCase& c, std::ostream* out) { *out << c.title; }

class PdfShapes : public ::testing::TestWithParam<PdfShapeCase> {};

// The first page's shape as shown chooses the answer; the padded empty page is turned with the
// rest.
TEST_P(PdfShapes, ChooseWhetherTheEvenPagesAreTurned) {
    MORVANE_NEEDS(testing::shell("command -v pdfinfo").status == 0, "pdfinfo");
    const PdfShapeCase& c = GetParam();
    // The word "tree" moves the rotation from the page to the root node, so the first page only
    // inherits it. Any other value is pasted into the page's dictionary as it is, leading space
    // included.
    const std::string own = c.rotate == "tree" ? "" : c.rotate;
    const std::string tree = c.rotate == "tree" ? " /Rotate 90" : "";
    TempDir dir;
    writeFile(dir.file("doc.pdf"),
              testing::pdf_parts::withTable(
                  {{1, testing::pdf_parts::catalog()},
                   {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3" + tree + " >>"},
                   {3, page(2, " /MediaBox " + c.mediaBox + own)},
                   {4, page(2, " /MediaBox [0 0 612 792]")},
                   {5, page(2, " /MediaBox [0 0 612 792]")},
                   {9, "<< /Length 0 >>\nstream\n\nendstream"}}));
    // Padding is on and only wide documents are to be turned, so `landscape` and `evenTurned` must
    // agree in every case. Pages 2 and 3 are always tall boxes, which shows that the first page
    // alone decides: 612 by 792 with /Rotate 90 is shown as 792 by 612 and counts as wide, while a
    // square does not.
    const WholeSplit done = split(splitPdf, dir.file("doc.pdf"), dir, {false, true, {false, true}});
    EXPECT_EQ(done.landscape, c.wide);
    EXPECT_EQ(done.evenTurned, c.wide);
    // The even output holds page 2 and the padding. Page 2 has no rotation of its own and shows 90
    // only when the root carries it. The padding starts from 0 even then, so the tree case expects
    // 90 + 180 = 270 for page 2 and 180 for the empty page.
    const int second = tree.empty() ? 0 : 90;
    const std::vector<int> upright = {second, 0};
    const std::vector<int> turned = {second + 180, 180};
    EXPECT_EQ(rotationsOf(dir.file("even")), c.wide ? turned : upright);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pdf, PdfShapes,
    ::testing::Values(
        PdfShapeCase{"tall", "[0 0 612 792]", "", false},
        PdfShapeCase{"wide", "[0 0 792 612]", "", true},
        PdfShapeCase{"wide by corners given backwards", "[792 612 0 0]", "", true},
        PdfShapeCase{"square", "[0 0 600 600]", "", false},
        PdfShapeCase{"tall turned a quarter", "[0 0 612 792]", " /Rotate 90", true},
        PdfShapeCase{"tall turned a quarter backwards", "[0 0 612 792]", " /Rotate -90", true},
        PdfShapeCase{"wide turned three quarters", "[0 0 792 612]", " /Rotate 270", false},
        PdfShapeCase{"wide turned half", "[0 0 792 612]", " /Rotate 180", true},
        PdfShapeCase{"tall turned by the tree", "[0 0 612 792]", "tree", true}),
    testing::ByTitle{});
// clang-format on

}  // namespace
}  // namespace morvane

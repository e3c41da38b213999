// The program's screens as a terminal shows them, from the first tune to the farewell.
#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ostream>
#include <string>

#include "e2e/morvane_run.hpp"

namespace morvane::e2e {
namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

std::string topEdge(int run) { return "\u2554" + repeated("\u2550", run) + "\u2557"; }
std::string bottomEdge(int run) { return "\u255A" + repeated("\u2550", run) + "\u255D"; }

struct Panel {
    const char* name;
    int top, bottom, left, run, background;
};

// The four framed panels in yellow on their backgrounds. Side lines are checked at their two
// edges only, since the panels' texts stand inside them.
const Panel titlePanels[] = {
    {"title panel", 2, 10, 10, 58, 4},
    {"first credits panel", 12, 17, 10, 19, 1},
    {"second credits panel", 12, 15, 32, 19, 2},
    {"third credits panel", 12, 19, 54, 14, 5},
};

struct TextRun {
    int row, column;
    std::string text;
    int foreground, background;
};

// Each tune lasts about 144 ms and the program goes on only when all but its last note has
// sounded, so a screen that follows a tune cannot come sooner than this.
constexpr std::chrono::milliseconds tuneLowerBound{100};

TEST(TitleScreen, StandsAfterTheFirstTuneWithTheContinuePromptInItsBar) {
    TerminalSession term(morvane());
    // The tune starts once the program has set the terminal up: its first bytes.
    ASSERT_TRUE(term.waitFor([&] { return !term.transcript().empty(); })) << term.dump();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(term.waitForText(2, 10, topEdge(58))) << term.dump();
    EXPECT_GE(std::chrono::steady_clock::now() - start, tuneLowerBound)
        << "the title screen came before the first tune had played";
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();

    for (const auto& panel : titlePanels) {
        SCOPED_TRACE(panel.name);
        const int right = panel.left + panel.run + 1;
        EXPECT_TRUE(
            showsRun(term, panel.top, panel.left, topEdge(panel.run), 14, panel.background));
        EXPECT_TRUE(
            showsRun(term, panel.bottom, panel.left, bottomEdge(panel.run), 14, panel.background));
        for (int r = panel.top + 1; r < panel.bottom; ++r) {
            EXPECT_TRUE(showsRun(term, r, panel.left, "\u2551", 14, panel.background));
            EXPECT_TRUE(showsRun(term, r, right, "\u2551", 14, panel.background));
            for (int c = panel.left + 1; c < right; ++c) {
                EXPECT_EQ(term.cell(r, c).backgroundNumber(), panel.background)
                    << "row " << r << " column " << c;
            }
        }
    }

    const TextRun texts[] = {
        {6, 23, "      --==**( MORVANE )**==--     ", 15, 4},
        {9, 12, "Version 1.1", 7, 4},
        {13, 15, "Written by", 11, 1},
        {15, 19, "And", 3, 1},
        {13, 37, "Written for", 15, 2},
        {14, 34, "TARNWICK", 0, 2},
        {23, 10, std::string(16, '_'), 4, 7},
        {23, 26, shown::continuePrompt, 1, 7},
        {23, 51, std::string(19, '_'), 4, 7},
    };
    for (const auto& run : texts)
        EXPECT_TRUE(showsRun(term, run.row, run.column, run.text, run.foreground, run.background));

    // Everything outside the panels and the bar is black, the rows above and below included.
    EXPECT_TRUE(rowsHaveBackground(term, 1, 1, 0));
    EXPECT_TRUE(rowsHaveBackground(term, 11, 11, 0));
    EXPECT_TRUE(rowsHaveBackground(term, 20, 22, 0));
    EXPECT_TRUE(rowsHaveBackground(term, 24, 25, 0));
    for (int r = 2; r <= 23; ++r) {
        for (int c : {1, 9, 70, 80}) {
            EXPECT_EQ(term.cell(r, c).backgroundNumber(), 0) << "row " << r << " column " << c;
        }
    }
    // The answer starts right after the prompt, over the second run of underscores, with the
    // thin cursor of overwrite mode.
    EXPECT_EQ(term.cursorRow(), 23);
    EXPECT_EQ(term.cursorColumn(), 51);
    EXPECT_EQ(term.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

TEST(TitleScreen, ShowsThePaletteExactlyOnATrueColourTerminal) {
    Launch launch = morvane();
    launch.environment["COLORTERM"] = "truecolor";
    TerminalSession term(launch);
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    struct Expected {
        int row, column;
        std::uint8_t fr, fg, fb, br, bg, bb;
    };
    const Expected cells[] = {
        {2, 10, 255, 255, 85, 170, 0, 0},    // yellow on red
        {23, 26, 0, 0, 170, 170, 170, 170},  // blue on light grey
        {14, 34, 0, 0, 0, 0, 170, 0},        // black on green
    };
    for (const auto& e : cells) {
        const ScreenCell cell = term.cell(e.row, e.column);
        SCOPED_TRACE("row " + std::to_string(e.row) + " column " + std::to_string(e.column));
        ASSERT_EQ(cell.foreground.kind, TerminalColour::Kind::rgb);
        ASSERT_EQ(cell.background.kind, TerminalColour::Kind::rgb);
        EXPECT_EQ(
            (std::array<int, 3>{cell.foreground.red, cell.foreground.green, cell.foreground.blue}),
            (std::array<int, 3>{e.fr, e.fg, e.fb}));
        EXPECT_EQ(
            (std::array<int, 3>{cell.background.red, cell.background.green, cell.background.blue}),
            (std::array<int, 3>{e.br, e.bg, e.bb}));
    }
}

TEST(RequestScreen, AsksTheThreeQuestionsWithTheAnswersInTheirColumns) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    const auto enterTyped = std::chrono::steady_clock::now();
    term.type(keys::enter);
    ASSERT_TRUE(waitForPrompt(term, 12, 1, shown::documentPrompt)) << term.dump();
    EXPECT_GE(std::chrono::steady_clock::now() - enterTyped, tuneLowerBound)
        << "the request screen came before the second tune had played";

    // Drawn on black although the continue prompt left blue on light grey.
    EXPECT_TRUE(rowsHaveBackground(term, 1, 25, 0));
    EXPECT_TRUE(showsRun(term, 1, 1, shown::requestHeading, 12, 0));
    EXPECT_TRUE(showsRun(term, 2, 1, shown::requestLine, 9, 0));
    EXPECT_TRUE(showsRun(term, 12, 1, shown::documentPrompt, 14, 0));
    EXPECT_TRUE(term.rowIsBlank(3));

    term.type("doc.txt\r");
    ASSERT_TRUE(waitForPrompt(term, 15, 10, shown::oddPrompt)) << term.dump();
    EXPECT_TRUE(showsRun(term, 12, 44, "doc.txt", 14, 0));
    EXPECT_TRUE(showsRun(term, 15, 10, shown::oddPrompt, 10, 0));

    term.type("odd.txt\r");
    ASSERT_TRUE(waitForPrompt(term, 17, 9, shown::evenPrompt)) << term.dump();
    EXPECT_TRUE(showsRun(term, 15, 47, "odd.txt", 10, 0));
    EXPECT_TRUE(showsRun(term, 17, 9, shown::evenPrompt, 10, 0));
    // Answers are shown as typed; only the names used are upper-cased.
    term.type("even.txt\r");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    expectTerminalPutBack(term);
    // The document that named no file was created empty; so were both outputs.
    EXPECT_EQ(term.readFile("doc.txt"), "");
    EXPECT_EQ(term.readFile("ODD.TXT"), "");
    EXPECT_EQ(term.readFile("EVEN.TXT"), "");
}

struct SplitCase {
    const char* name;
    std::string document;
    std::string oddBefore;  // an odd-page file already there, if not empty
    std::string odd, even;
};
// Test names show the case by its name, not as bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class RealSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RealSplit, EndsOnTheFarewellScreenWithBothOutputFiles) {
    const SplitCase& c = GetParam();
    Launch launch = morvane();
    launch.files["report.prn"] = c.document;
    if (!c.oddBefore.empty()) launch.files["ODD.PRN"] = c.oddBefore;
    TerminalSession term(launch);
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    // Typed ahead in one burst: the keys stay in order across the three questions.
    term.type("report.prn\rodd.prn\reven.prn\r");
    ASSERT_EQ(finalStatus(term), 0) << term.dump();

    EXPECT_TRUE(showsRun(term, 1, 10, "Thanks for using ", 12, 0)) << term.dump();
    EXPECT_TRUE(showsRun(term, 1, 27, " -=*(MORVANE)*=- ", 11, 0));
    EXPECT_TRUE(showsRun(term, 1, 44, " from: TARNWICK", 12, 0));
    EXPECT_EQ(term.text(1, 1, 9), std::string(9, ' '));
    EXPECT_EQ(term.text(1, 59, 22), std::string(22, ' '));
    for (int r = 2; r <= 25; ++r)
        EXPECT_TRUE(term.rowIsBlank(r)) << "row " << r << "\n" << term.dump();
    EXPECT_TRUE(rowsHaveBackground(term, 1, 25, 0));
    EXPECT_EQ(term.cursorRow(), 2);
    EXPECT_EQ(term.cursorColumn(), 1);
    expectTerminalPutBack(term);

    EXPECT_EQ(term.readFile("report.prn"), c.document) << "the document was changed";
    EXPECT_EQ(term.readFile("ODD.PRN"), c.odd);
    EXPECT_EQ(term.readFile("EVEN.PRN"), c.even);
}

std::string everyByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Documents, RealSplit,
    ::testing::Values(
        SplitCase{"pages_with_a_last_page_after_the_final_form_feed",
                  "one\r\n\fthree\f\fpage four\fand five", "", "one\r\n\f\fand five",
                  "three\fpage four\f"},
        SplitCase{"an_older_longer_odd_file_is_cut", "first\fsecond\f",
                  std::string(100, 'x'), "first\f", "second\f"},
        // Every byte value, so nothing is translated; byte 12 at 12 ends page one.
        SplitCase{"every_byte_value", everyByte(), "", everyByte().substr(0, 13),
                  everyByte().substr(13)}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// A window too small for the screen: what fits is drawn, and once it is enlarged the screen is
// drawn again in full, exactly as on a terminal that was large enough from the start.
TEST(SmallTerminal, ResizedTo80By25ShowsTheWholeScreen) {
    TerminalSession reference(morvane());
    ASSERT_TRUE(reachContinuePrompt(reference)) << reference.dump();

    Launch small = morvane();
    small.rows = 24;
    small.columns = 79;
    TerminalSession term(small);
    // The enlarge request may stand anywhere; the title panel's frame is drawn all the same.
    ASSERT_TRUE(term.waitForText(2, 10, topEdge(58))) << term.dump();
    term.resize(25, 80);
    ASSERT_TRUE(term.waitFor([&] {
        for (int r = 1; r <= 25; ++r) {
            if (term.rowText(r) != reference.rowText(r)) return false;
        }
        return term.cursorRow() == 23 && term.cursorColumn() == 51 && term.cursorVisible();
    })) << "enlarged:\n"
        << term.dump() << "expected:\n"
        << reference.dump();
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const ScreenCell got = term.cell(r, c);
            const ScreenCell want = reference.cell(r, c);
            ASSERT_EQ(got.backgroundNumber(), want.backgroundNumber())
                << "row " << r << " column " << c;
            if (want.glyph == U' ') continue;  // a blank shows nothing but its background
            ASSERT_EQ(got.foregroundNumber(), want.foregroundNumber())
                << "row " << r << " column " << c;
            ASSERT_EQ(got.blink, want.blink) << "row " << r << " column " << c;
        }
    }
    // The program went on as usual.
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("NONE\r");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    expectTerminalPutBack(term);
}

}  // namespace
}  // namespace morvane::e2e

/*
 * Draws the text screens of the program on a TextScreen and compares what lands there with
 * pictures written out by hand: a glyph and a colour pair for each cell, then the cursor and the
 * current colours. Those last two matter because a drawing function starts from whatever the one
 * before it left. The fixture holds the screen, and GoogleTest builds a new fixture for each test,
 * so nothing carries over between tests; a test that needs an earlier state calls the earlier
 * drawing functions itself, in program order. Screen rows and columns count from 1, while the
 * picture arrays count from 0.
 */
#include "flow/screen_layouts.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "flow/screen_texts.hpp"
#include "screen/text_screen.hpp"
#include "screen_picture.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;

// Each screen is drawn in the state the screen before it leaves, as in a run of the program.
class ScreenLayoutsTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT, so one run reports each of the four values that is off.
    void expectCursorAndColours(int row, int column, int foreground, int background) const {
        EXPECT_EQ(screen.cursorRow(), row);
        EXPECT_EQ(screen.cursorColumn(), column);
        EXPECT_EQ(screen.foreground(), foreground);
        EXPECT_EQ(screen.background(), background);
    }
    // Leaves the state in which the next screen begins: colours 1 on 7 and the cursor at row 23,
    // column 51, just past the prompt. placePrompt has to come before putText, which writes at the
    // current cursor in the current colours.
    void drawTitleAndContinue() {
        prepareTitleScreen(screen);
        drawTitleScreen(screen);
        placePrompt(screen, Prompt::Continue);
        screen.putText(texts::kContinuePrompt);
    }

    TextScreen screen;
};

// Empty views, which showsPicture pads to 80 blanks in the shade ' '. The same array therefore
// serves as the glyphs and as the shades of a cleared screen.
const PictureRows kBlankRows{};

// GoogleTest appends this to the test's name, so within a suite the names must be unique and made
// of letters and digits, without blanks.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

TEST_F(ScreenLayoutsTest, TitleIsPreparedOnABlackScreenWithTheKeyLineOff) {
    // Dirties the screen in a pair no blank cell should keep: 14 on 4 gives attribute 14 + 16 * 4
    // = 78, against 7 for the 7 on 0 expected below. The text and the key line give the
    // preparation something to remove.
    screen.setColours(14, 4);
    screen.moveCursor(20, 30);
    screen.printItem("left over");
    screen.setKeyLine(true);
    screen.setColours(7, 0);  // the colours at start

    prepareTitleScreen(screen);

    EXPECT_TRUE(showsPicture(screen, kBlankRows, kBlankRows, {{' ', 7, 0}}));
    EXPECT_FALSE(screen.keyLineShown());
    expectCursorAndColours(1, 1, 7, 0);
}

TEST_F(ScreenLayoutsTest, TitleScreenShowsItsFourPanelsAndTheContinueBar) {
    prepareTitleScreen(screen);
    drawTitleScreen(screen);

    // Element 0 is screen row 1, so the bar in element 22 is row 23. A box character takes several
    // bytes in this source but one cell on the screen; showsPicture converts the row before it
    // measures and pads it.
    const PictureRows glyphs{
        "",
        "         ╔══════════════════════════════════════════════════════════╗",
        "         ║                   One print file, two sides of paper     ║",
        "         ║                                                          ║",
        "         ║                                                          ║",
        "         ║                  --==**( MORVANE )**==--                 ║",
        "         ║                                                          ║",
        "         ║                                                          ║",
        "         ║ Version 1.1                                              ║",
        "         ╚══════════════════════════════════════════════════════════╝",
        "",
        "         ╔═══════════════════╗ ╔═══════════════════╗ ╔══════════════╗",
        "         ║    Written by     ║ ║    Written for    ║ ║  Print odds, ║",
        "         ║ Ilse Varnhagen    ║ ║ TARNWICK          ║ ║   turn the   ║",
        "         ║        And        ║ ╚═══════════════════╝ ║   paper over,║",
        "         ║ Piet Oosterbroek  ║                       ║     print    ║",
        "         ╚═══════════════════╝                       ║  the evens:  ║",
        "                                                     ║     2 sides! ║",
        "                                                     ╚══════════════╝",
        "",
        "",
        "",
        "         ________________                         ___________________",
        "",
        "",
    };
    // Must line up with the glyphs cell for cell. Blanks count too: in row 6 the W run starts left
    // of the first dash, so the colours of the blanks around the name are checked although they
    // show no letter.
    const PictureRows shades{
        "",
        "         YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "         YYYYYYYYYYYYYYYYYYYYCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCYYYYYY",
        "         YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "         YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "         YYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYY",
        "         YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "         YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "         YYgggggggggggYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "         YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
        "",
        "         BBBBBBBBBBBBBBBBBBBBB GGGGGGGGGGGGGGGGGGGGG MMMMMMMMMMMMMMMM",
        "         BBBBBccccccccccBBBBBB GGGGGvvvvvvvvvvvGGGGG MMMmmmmmmmmmmmMM",
        "         BBwwwwwwwwwwwwwwBBBBB GGkkkkkkkkGGGGGGGGGGG MMMMnnnnnnnnMMMM",
        "         BBBBBBBBBdddBBBBBBBBB GGGGGGGGGGGGGGGGGGGGG MMMMmmmmmmmmmmmM",
        "         BBwwwwwwwwwwwwwwwwBBB                       MMMMMMmmmmmMMMMM",
        "         BBBBBBBBBBBBBBBBBBBBB                       MMMnnnnnnnnnnMMM",
        "                                                     MMMMMMMMMMMMMMMM",
        "                                                     MMMMMMMMMMMMMMMM",
        "",
        "",
        "",
        "         rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
        "",
        "",
    };
    // Every mark used in the shades needs an entry, and so does ' ' because short rows are padded
    // with it; a mark without one fails the comparison at once.
    EXPECT_TRUE(showsPicture(screen, glyphs, shades,
                             {{' ', 7, 0},
                              {'Y', 14, 4},
                              {'C', 11, 4},
                              {'W', 15, 4},
                              {'g', 7, 4},
                              {'B', 14, 1},
                              {'c', 11, 1},
                              {'w', 15, 1},
                              {'d', 3, 1},
                              {'G', 14, 2},
                              {'v', 15, 2},
                              {'k', 0, 2},
                              {'M', 14, 5},
                              {'m', 15, 5},
                              {'n', 0, 5},
                              {'r', 4, 7}}));
    // The bar is the last thing drawn, so its 4 on 7 is still current and the cursor stands at the
    // start of the row below it.
    expectCursorAndColours(24, 1, 4, 7);
}

// The picture test passes its expected text through cp437Bytes. Plain numbers check the stored
// bytes without that conversion, so a wrong entry in it cannot hide a wrong frame.
TEST_F(ScreenLayoutsTest, FramesAreStoredAsTheirCodePageBytes) {
    prepareTitleScreen(screen);
    drawTitleScreen(screen);
    // Corner, edge, side: the same bytes in every panel.
    for (const int column : {10, 32, 54}) {
        EXPECT_EQ(screen.cell(12, column).glyph, 201) << column;
        EXPECT_EQ(screen.cell(12, column + 1).glyph, 205) << column;
        EXPECT_EQ(screen.cell(13, column).glyph, 186) << column;
    }
    // The corners the loop leaves out: the top right (187) and bottom left (200) of the large
    // panel, then the bottom right (188) of the tall panel, which ends at row 19.
    EXPECT_EQ(screen.cell(2, 69).glyph, 187);
    EXPECT_EQ(screen.cell(10, 10).glyph, 200);
    EXPECT_EQ(screen.cell(19, 69).glyph, 188);
}

struct PromptPlaceCase {
    const char* name;
    Prompt prompt;
    int row;
    int column;
    int foreground;
    int background;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const PromptPlaceCase& test, std::ostream* out) { *out << test.name; }

class PromptPlaceTest : public ScreenLayoutsTest,
                        public ::testing::WithParamInterface<PromptPlaceCase> {};

TEST_P(PromptPlaceTest, SetsColoursAndCursorForItsPrompt) {
    const PromptPlaceCase& place = GetParam();
    // The Even case expects 10 on 0 only because it is set at this point; that prompt brings no
    // colours of its own.
    screen.setColours(10, 0);  // what the odd prompt leaves for the even one
    placePrompt(screen, place.prompt);
    expectCursorAndColours(place.row, place.column, place.foreground, place.background);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FourPrompts, PromptPlaceTest,
    ::testing::Values(PromptPlaceCase{"Continue", Prompt::Continue, 23, 26, 1, 7},
                      PromptPlaceCase{"Document", Prompt::Document, 12, 1, 14, 0},
                      PromptPlaceCase{"Odd", Prompt::Odd, 15, 10, 10, 0},
                      PromptPlaceCase{"Even", Prompt::Even, 17, 9, 10, 0}),
    caseName<PromptPlaceCase>);
// clang-format on

TEST_F(ScreenLayoutsTest, EvenPromptKeepsWhateverColoursAreCurrent) {
    // A pair that no prompt sets, so finding it afterwards shows that the colours were kept rather
    // than set again to the usual 10 on 0.
    screen.setColours(3, 5);
    placePrompt(screen, Prompt::Even);
    expectCursorAndColours(17, 9, 3, 5);
}

// The bar has underscores in columns 10 to 25 and 51 to 69. The prompt is 25 cells long and must
// fill columns 26 to 50 exactly. rowText returns all 80 cells, hence the 11 blanks at the end of
// the expected row.
TEST_F(ScreenLayoutsTest, ContinuePromptFillsTheGapInTheBar) {
    drawTitleAndContinue();
    EXPECT_EQ(rowText(screen, 23),
              cp437Bytes("         ________________Press  «───┘  To Continue___________________"
                         "           "));
    for (int column = 26; column <= 50; ++column) {
        EXPECT_EQ(screen.cell(23, column).attribute, attributeOf(1, 7)) << column;
    }
    // The cells on either side of the prompt keep the bar's 4 on 7, attribute 116 against the
    // prompt's 113, so the text has not spilled over either edge.
    EXPECT_EQ(screen.cell(23, 25).attribute, attributeOf(4, 7));
    EXPECT_EQ(screen.cell(23, 51).attribute, attributeOf(4, 7));
    EXPECT_EQ(screen.cursorColumn(), 51);  // the typed answer starts over the underscores
}

struct PromptEndCase {
    const char* name;
    Prompt prompt;
    // A view does not own its characters, so it has to refer to text that outlives the test run,
    // as the prompt constants do.
    std::string_view text;
    int row;
    // The column of the prompt's last character; the answer is typed one further on. Odd starts at
    // column 10 and Even at 9, yet both end at 44, so the two answers line up at column 45.
    int lastColumn;
};

void PrintTo(const PromptEndCase& test, std::ostream* out) { *out << test.name; }

class PromptEndTest : public ScreenLayoutsTest,
                      public ::testing::WithParamInterface<PromptEndCase> {};

TEST_P(PromptEndTest, FileNamePromptEndsWhereItsAnswerLinesUp) {
    const PromptEndCase& prompt = GetParam();
    drawRequestScreen(screen);
    // Even follows Odd in the program, so Odd is placed first. For the other cases this is
    // harmless, since the second call moves the cursor to its own place.
    placePrompt(screen, Prompt::Odd);
    placePrompt(screen, prompt.prompt);
    screen.putText(prompt.text);
    EXPECT_EQ(screen.cursorRow(), prompt.row);
    EXPECT_EQ(screen.cursorColumn(), prompt.lastColumn + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ThreeQuestions, PromptEndTest,
    ::testing::Values(PromptEndCase{"Document", Prompt::Document, texts::kDocumentPrompt, 12, 41},
                      PromptEndCase{"Odd", Prompt::Odd, texts::kOddPrompt, 15, 44},
                      PromptEndCase{"Even", Prompt::Even, texts::kEvenPrompt, 17, 44}),
    caseName<PromptEndCase>);
// clang-format on

TEST_F(ScreenLayoutsTest, RequestScreenIsBlackEvenAfterTheLightGreyContinuePrompt) {
    drawTitleAndContinue();
    // Guards the premise: unless the current colours really are 1 on 7, a black screen afterwards
    // would prove nothing. ASSERT ends the test in that case.
    ASSERT_EQ(screen.foreground(), 1);
    ASSERT_EQ(screen.background(), 7);

    drawRequestScreen(screen);

    PictureRows glyphs{};
    glyphs[0] = " MORVANE  v1.1  By TARNWICK";
    glyphs[1] = " Permits printing of DOCuments on two sides, thus conserving paper. ";
    PictureRows shades{};
    shades[0] = "RRRRRRRRRRRRRRRRRRRRRRRRRRR";
    shades[1] = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    // Blank cells must hold 7 on 0. Clearing in the colours left by the prompt would give them
    // attribute 113 instead of 7, and each untouched cell would be reported.
    EXPECT_TRUE(showsPicture(screen, glyphs, shades, {{' ', 7, 0}, {'R', 12, 0}, {'b', 9, 0}}));
    expectCursorAndColours(3, 1, 9, 0);
}

TEST_F(ScreenLayoutsTest, FinishingTheRequestScreenSetsWhiteOnBlack) {
    drawRequestScreen(screen);
    placePrompt(screen, Prompt::Odd);
    placePrompt(screen, Prompt::Even);
    finishRequestScreen(screen);
    // Only the colours change; the cursor stays where the Even prompt was placed.
    expectCursorAndColours(17, 9, 15, 0);
}

TEST_F(ScreenLayoutsTest, ProgressScreenShowsTheNamesAndPageOne) {
    drawRequestScreen(screen);
    // Makes 15 on 0 current, and the progress screen is cleared in it. That is why the blank shade
    // in this picture is 15 on 0 and not 7 on 0.
    finishRequestScreen(screen);

    drawProgressScreen(screen, "report.prn", "ODD.PRN", 1);

    PictureRows glyphs{};
    glyphs[0] = "    MORVANE v1.1";
    glyphs[6] = "                        Processing - report.prn";
    glyphs[7] = "                        Please be patient.";
    glyphs[9] = "                        Output to - ODD.PRN";
    // The number takes a place for its sign before it and a blank after it, so 1 shows with two
    // blanks after the # and one coloured blank behind it.
    glyphs[10] = "                        Now writing page #  1 ";
    PictureRows shades{};
    shades[0] = "    RRRRRRRRRRRR";
    shades[6] = "                        WWWWWWWWWWWWWWWWWWWWWWW";
    shades[7] = "                        YYYYYYYYYYYYYYYYYY";
    shades[9] = "                        CCCCCCCCCCCCCCCCCCC";
    shades[10] = "                        GGGGGGGGGGGGGGGGGGGGGG";
    EXPECT_TRUE(showsPicture(
        screen, glyphs, shades,
        {{' ', 15, 0}, {'R', 12, 0}, {'W', 15, 0}, {'Y', 14, 0}, {'C', 11, 0}, {'G', 10, 0}}));
    expectCursorAndColours(12, 1, 10, 0);
}

TEST_F(ScreenLayoutsTest, ProgressScreenShowsThePageCounterItIsGiven) {
    drawProgressScreen(screen, "a", "B", -12);
    // The minus sign takes the sign's place, so one blank fewer precedes the digits. The text is
    // 23 cells with its closing blank; the 24th cell read is untouched screen.
    EXPECT_EQ(cellText(screen, 11, 25, 24), "Now writing page # -12  ");
}

// Where the two names land when they do not fit the rest of their row.
struct LongNameCase {
    const char* name;
    int sourceLength;
    // The limits differ because the labels do. From column 25, "Processing - " takes 13 cells and
    // leaves 43 up to column 80; "Output to - " takes 12 and leaves 44.
    int oddLength;
    // Rows 7 to 11 as the user sees them, trimmed on the right.
    std::array<std::string, 5> rows;
};

void PrintTo(const LongNameCase& test, std::ostream* out) { *out << test.name; }

// Runs through the alphabet and starts over after 26, so a lost or shifted piece shows up in a
// comparison. For example, letters(44, 'a').substr(42) is "qr", as 42 % 26 is 16. Pass 'a' or 'A',
// or the run leaves the letters.
std::string letters(int count, char first) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(first + i % 26));
    return text;
}

// Strips blanks at the end only; leading ones stay, as they show where a text starts. A blank row
// becomes "", and the blank after the page number goes too.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The texts of the progress screen start at column 25, after 24 blanks.
const std::string kPad(24, ' ');

class LongNameTest : public ScreenLayoutsTest,
                     public ::testing::WithParamInterface<LongNameCase> {};

// A name that is one letter too long moves as a whole to column 1 of the next row, and the fixed
// texts are drawn over it. With 44 letters the document name fills row 8 up to column 44; "Please
// be patient." then covers columns 25 to 42 and leaves "qr" in 43 and 44. With 100 letters it
// fills row 8 and puts its last 20 on row 9.
TEST_P(LongNameTest, NameThatDoesNotFitStartsOnTheNextRow) {
    const LongNameCase& test = GetParam();
    drawProgressScreen(screen, letters(test.sourceLength, 'a'), letters(test.oddLength, 'A'), 1);
    for (int row = 7; row <= 11; ++row) {
        EXPECT_EQ(trimmed(rowText(screen, row)), test.rows[row - 7]) << "row " << row;
    }
    // The fixed texts keep their rows however long the names are, so the cursor ends where it does
    // with short names.
    expectCursorAndColours(12, 1, 10, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NameLengths, LongNameTest,
    ::testing::Values(
        LongNameCase{"Document43",
                     43,
                     7,
                     {kPad + "Processing - " + letters(43, 'a'), kPad + "Please be patient.", "",
                      kPad + "Output to - ABCDEFG", kPad + "Now writing page #  1"}},
        LongNameCase{"Document44",
                     44,
                     7,
                     {kPad + "Processing -",
                      letters(24, 'a') + "Please be patient." + letters(44, 'a').substr(42), "",
                      kPad + "Output to - ABCDEFG", kPad + "Now writing page #  1"}},
        LongNameCase{"Document100Wraps",
                     100,
                     7,
                     {kPad + "Processing -",
                      letters(24, 'a') + "Please be patient." + letters(80, 'a').substr(42),
                      letters(100, 'a').substr(80), kPad + "Output to - ABCDEFG",
                      kPad + "Now writing page #  1"}},
        LongNameCase{"Odd44",
                     1,
                     44,
                     {kPad + "Processing - a", kPad + "Please be patient.", "",
                      kPad + "Output to - " + letters(44, 'A'), kPad + "Now writing page #  1"}},
        LongNameCase{"Odd45",
                     1,
                     45,
                     {kPad + "Processing - a", kPad + "Please be patient.", "",
                      kPad + "Output to -", letters(24, 'A') + "Now writing page #  1"}}),
    caseName<LongNameCase>);
// clang-format on

TEST_F(ScreenLayoutsTest, ShiftedNamesKeepTheirOwnColours) {
    // The shortest lengths that no longer fit, 44 and 45, so both names share a row with a fixed
    // text. The cells checked lie on either side of the borders: column 24 still belongs to the
    // name and 25 to the text over it, and on row 8 the name shows again from 43.
    drawProgressScreen(screen, letters(44, 'a'), letters(45, 'A'), 1);
    EXPECT_EQ(screen.cell(8, 24).attribute, attributeOf(15, 0));
    EXPECT_EQ(screen.cell(8, 25).attribute, attributeOf(14, 0));
    EXPECT_EQ(screen.cell(8, 43).attribute, attributeOf(15, 0));
    EXPECT_EQ(screen.cell(11, 24).attribute, attributeOf(11, 0));
    EXPECT_EQ(screen.cell(11, 25).attribute, attributeOf(10, 0));
}

// The split leaves 10 on 0 when the document has no page break, else 11 on 0; the farewell screen
// is cleared in whichever it finds.
class FarewellTest : public ScreenLayoutsTest, public ::testing::WithParamInterface<int> {};

TEST_P(FarewellTest, FarewellLineOnABlackScreen) {
    drawProgressScreen(screen, "report.prn", "ODD.PRN", 1);
    const int foregroundLeft = GetParam();
    // Replaces the colours the progress screen left, so that both ways the split can end are
    // tried.
    screen.setColours(foregroundLeft, 0);

    drawFarewellScreen(screen);

    PictureRows glyphs{};
    glyphs[0] = "         Thanks for using  -=*(MORVANE)*=-  from: TARNWICK";
    PictureRows shades{};
    shades[0] = "         RRRRRRRRRRRRRRRRRCCCCCCCCCCCCCCCCCRRRRRRRRRRRRRRR";
    // The blank shade takes the parameter, since the cleared cells keep the colours found on
    // entry; the farewell line brings its own.
    EXPECT_TRUE(showsPicture(screen, glyphs, shades,
                             {{' ', foregroundLeft, 0}, {'R', 12, 0}, {'C', 11, 0}}));
    // The colours end at 7 on 0 for either parameter, the pair the program started with, and the
    // cursor stands below the line.
    expectCursorAndColours(2, 1, 7, 0);
}

// Plain numbers need no naming function; GoogleTest numbers the two cases by their position.
INSTANTIATE_TEST_SUITE_P(AfterTheSplit, FarewellTest, ::testing::Values(10, 11));

}  // namespace
}  // namespace morvane

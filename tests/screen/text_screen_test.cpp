/*
 * Checks TextScreen, a grid of 25 rows by 80 columns, through its public calls: where bytes land,
 * how the cursor moves, which colours cells get and what an observer is told. Tables of cases feed
 * the parameterised tests; these build a fresh screen, bring it to a known state, run one action
 * and compare cells and cursor with the case. Reading the changed rows also resets them, so tests
 * that count changes read them once just before the action. Rows 1 to 24 scroll as a window, while
 * row 25 stands apart and can hold the key line. The last test writes random text to two screens,
 * one in blocks and one byte by byte, and requires equal results.
 */
#include "screen/text_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "errors/program_end.hpp"

namespace morvane {
namespace {

// The glyphs of one row, or of a part of it, as a string.
std::string rowText(const TextScreen& screen, int row, int from = 1,
                    int to = TextScreen::kColumns) {
    // Both ends are inclusive and count from 1. When to is less than from the loop does not run
    // and the result is empty, which the tabTo test relies on when no blanks are expected: from 25
    // to 24 gives an empty string, equal to blanks(0).
    std::string text;
    for (int column = from; column <= to; ++column) {
        text += static_cast<char>(screen.cell(row, column).glyph);
    }
    return text;
}

// The count is unsigned, so callers that subtract columns must not pass a negative difference; it
// would turn into a huge length.
std::string blanks(std::size_t count) { return std::string(count, ' '); }

// Both callbacks append to one list, so a test can check the order between changes and bells as
// well as how many of each came.
class RecordingObserver : public ScreenObserver {
public:
    void screenChanged() override { events.push_back("changed"); }
    void bell() override { events.push_back("bell"); }
    std::vector<std::string> events;
};

// Expects error 5 from the action and returns whether it came.
bool raisesError5(const std::function<void()>& action) {
    // Returns false when the action finishes normally or ends with another way or code. An
    // exception of another type is not caught here and fails the calling test.
    try {
        action();
    } catch (const ProgramEnd& end) {
        return end.way() == ProgramEnd::Way::Error && end.code() == 5;
    }
    return false;
}

TEST(TextScreenStart, BlanksInLightGreyWithTheCursorHomeAndHidden) {
    // Nothing is called on the screen before the checks, so they see exactly what construction
    // leaves behind.
    TextScreen screen;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
            // The extra parentheses around the Cell keep the comma inside its braces from being
            // read as a separator of macro arguments.
            EXPECT_EQ(screen.cell(row, column), (Cell{32, 7})) << row << "," << column;
        }
    }
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
    EXPECT_EQ(screen.attribute(), 7);
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_FALSE(screen.keyLineShown());
}

// Where text lands: each case places the cursor, acts, and names the cells it expects.
struct Placed {
    int row;
    int column;
    std::string text;
};

struct PrintCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique there and made of letters and digits.
    const char* name;
    int row;
    int column;
    std::function<void(TextScreen&)> act;
    int endRow;
    // The value 81 means a pending wrap: column 80 has been written, the cursor still belongs to
    // that row, and the next byte moves to the following row before it is drawn.
    int endColumn;
    std::vector<Placed> expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PrintCase. Without
// it a failing case would be printed as raw bytes instead of by name.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class TextPlacement : public ::testing::TestWithParam<PrintCase> {};

TEST_P(TextPlacement, PutsEveryByteInItsCellAndLeavesTheCursorAfterIt) {
    const PrintCase& c = GetParam();
    TextScreen screen;
    // Clearing first gives every case blank cells, so an expectation of blanks shows that nothing
    // was written there.
    screen.clearScreen();
    screen.moveCursor(c.row, c.column);
    c.act(screen);
    EXPECT_EQ(screen.cursorRow(), c.endRow);
    EXPECT_EQ(screen.cursorColumn(), c.endColumn);
    // Only the listed cells are compared. A case that must show that text did not spill over
    // therefore also lists the neighbouring row as blanks, as the 80-byte cases do with row 2.
    for (const Placed& p : c.expected) {
        EXPECT_EQ(rowText(screen, p.row, p.column, p.column + static_cast<int>(p.text.size()) - 1),
                  p.text)
            << "row " << p.row << ", column " << p.column;
    }
}

const std::string k80(80, 'a');
// The letter changes after 80 bytes, so the expected strings show exactly where the wrap fell: b
// fills one row and the five c's start the next.
const std::string k85 = std::string(80, 'b') + "ccccc";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPlacement,
    ::testing::Values(
        PrintCase{"EightyBytesThenLineEndLeaveNoEmptyRow", 1, 1,
                  [](TextScreen& s) {
                      // Eighty bytes from column 1 end at column 81 with the wrap still pending.
                      // The line end that follows uses up that wrap, giving row 2, column 1;
                      // wrapping at once would have put the cursor on row 3 and left row 2 empty.
                      s.printItem(k80);
                      s.endLine();
                  },
                  2, 1, {{1, 1, k80}, {2, 1, blanks(80)}}},
        PrintCase{"EightyBytesLeaveTheWrapPending", 1, 1, [](TextScreen& s) { s.printItem(k80); },
                  1, 81, {{1, 1, k80}, {2, 1, blanks(80)}}},
        PrintCase{"SixBytesAtColumn75Fit", 3, 75, [](TextScreen& s) { s.printItem("123456"); },
                  3, 81, {{3, 75, "123456"}, {4, 1, blanks(10)}}},
        PrintCase{"TenBytesAtColumn75StartTheNextRow", 3, 75,
                  [](TextScreen& s) { s.printItem("0123456789"); }, 4, 11,
                  {{3, 75, blanks(6)}, {4, 1, "0123456789"}}},
        PrintCase{"EightyFiveBytesWrapWithoutALineEndFirst", 1, 1,
                  [](TextScreen& s) { s.printItem(k85); }, 2, 6,
                  {{1, 1, std::string(80, 'b')}, {2, 1, "ccccc"}, {3, 1, blanks(5)}}},
        PrintCase{"EightyFiveBytesAfterTextStartTheNextRow", 1, 3,
                  [](TextScreen& s) { s.printItem(k85); }, 3, 6,
                  {{1, 3, blanks(78)}, {2, 1, std::string(80, 'b')}, {3, 1, "ccccc"}}},
        PrintCase{"ItemAtTheWrapPositionStartsTheNextRow", 1, 1,
                  [](TextScreen& s) {
                      // printItem first ends the line when an item is longer than the cells left,
                      // 81 minus the column, unless the cursor is in column 1. At column 75 six
                      // cells are left, so 6 bytes stay and 10 move down. After these 80 bytes
                      // none are left, so even one byte moves to row 2.
                      s.printItem(k80);
                      s.printItem("x");
                  },
                  2, 2, {{1, 1, k80}, {2, 1, "x"}, {3, 1, blanks(1)}}},
        PrintCase{"EmptyItemAtTheWrapPositionStaysThere", 1, 1,
                  [](TextScreen& s) {
                      s.printItem(k80);
                      // An empty item needs no cells and writes no byte, so the pending wrap must
                      // survive it; resolving the wrap here would move the cursor to row 2.
                      s.printItem("");
                  },
                  1, 81, {{1, 1, k80}, {2, 1, blanks(80)}}},
        PrintCase{"PutTextHasNoFitRuleAndWrapsAtColumn80", 3, 75,
                  [](TextScreen& s) { s.putText("0123456789"); }, 4, 5,
                  {{3, 75, "012345"}, {4, 1, "6789"}}},
        PrintCase{"ItemsOnOneRowFollowEachOther", 2, 1,
                  [](TextScreen& s) {
                      // These 19 bytes leave the cursor at column 20. The number then adds a sign
                      // position, its digit and a trailing blank, three cells in all, which ends
                      // at column 23.
                      s.printItem("Now writing page # ");
                      s.printInteger(1);
                  },
                  2, 23, {{2, 1, "Now writing page #  1 "}}},
        PrintCase{"TabInsideTextGoesToTheNextEighthColumn", 1, 1,
                  [](TextScreen& s) { s.printItem("AB\tC"); }, 1, 10,
                  {{1, 1, "AB      C"}}},
        PrintCase{"TabOnAnEighthColumnWritesAWholeStep", 1, 9,
                  [](TextScreen& s) { s.putText("\tX"); }, 1, 18, {{1, 9, "        X"}}},
        PrintCase{"TabAtColumn80EndsAtTheWrapPosition", 1, 80, [](TextScreen& s) { s.putChar(9); },
                  1, 81, {{1, 80, " "}}},
        PrintCase{"TabAtTheWrapPositionWrapsFirst", 1, 1,
                  [](TextScreen& s) {
                      // Tab stops are columns 1, 9, 17 and so on up to 73, with 81 after the last.
                      // A tab at column 80 thus writes one blank and leaves the wrap pending. Here
                      // the wrap is already pending, so the tab first moves to row 2, then writes
                      // eight blanks there, and Y lands in column 9.
                      s.putText(k80);
                      s.putText("\tY");
                  },
                  2, 10, {{1, 1, k80}, {2, 1, "        Y"}}},
        PrintCase{"VerticalTabHomesWithoutClearing", 3, 5,
                  [](TextScreen& s) { s.printItem("AB\vC"); }, 1, 2,
                  {{1, 1, "C"}, {3, 5, "AB"}}},
        PrintCase{"FormFeedClearsAndTextGoesOnFromHome", 5, 5,
                  [](TextScreen& s) { s.printItem("XY\fZ"); }, 1, 2,
                  {{1, 1, "Z "}, {5, 1, blanks(80)}}},
        PrintCase{"BackspaceIsDrawnAsItsGlyph", 1, 1, [](TextScreen& s) { s.printItem("A\bB"); }, 1,
                  4, {{1, 1, "A\bB"}}},
        PrintCase{"LowBytesOtherThanControlsAreDrawn", 1, 1,
                  [](TextScreen& s) { s.putText(std::string("\0\1\33\xff", 4)); }, 1, 5,
                  {{1, 1, std::string("\0\1\33\xff", 4)}}},
        PrintCase{"LineFeedAndCarriageReturnEndTheLine", 1, 3,
                  [](TextScreen& s) { s.putText("A\nB\rC"); }, 3, 2,
                  {{1, 3, "A"}, {2, 1, "B"}, {3, 1, "C"}}},
        PrintCase{"BellMovesNothing", 1, 1, [](TextScreen& s) { s.putText("A\aB"); }, 1, 3,
                  {{1, 1, "AB"}}}),
    [](const ::testing::TestParamInfo<PrintCase>& param) { return std::string(param.param.name); });
// clang-format on

// Bytes 28 to 31 move the cursor without drawing.
struct MoveCase {
    const char* name;
    int row;
    // The value 81 cannot be passed to moveCursor, which refuses columns above 80, so the test has
    // to fill the row to get there.
    int column;  // 81: reached by writing 80 bytes first
    // Byte 11 is also in the table because it goes home without drawing. The cases keep rows 24
    // and 25 apart: right from column 80 or down on row 24 stays put, and so does left from column
    // 1 or up on row 25.
    std::uint8_t byte;
    int endRow;
    int endColumn;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class CursorByte : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CursorByte, MovesTheCursorAndDrawsNothing) {
    const MoveCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    if (c.column == 81) {
        screen.moveCursor(c.row, 1);
        // Exactly 80 bytes from column 1 leave the wrap pending on this same row. Bytes 28 and 29
        // treat that position differently: right goes to column 1 of the next row, left goes back
        // to column 80.
        screen.putText(std::string(80, 'm'));
    } else {
        screen.moveCursor(c.row, c.column);
    }
    (void)screen.takeChangedRows();
    screen.putChar(c.byte);
    EXPECT_EQ(screen.cursorRow(), c.endRow);
    EXPECT_EQ(screen.cursorColumn(), c.endColumn);
    // The rows marked while filling the screen were read away just before the byte, so any bit
    // here would mean that a pure cursor move touched the grid.
    EXPECT_EQ(screen.takeChangedRows(), 0U);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorByte,
    ::testing::Values(MoveCase{"RightInTheRow", 5, 10, 28, 5, 11},
                      MoveCase{"RightFromColumn80ToTheNextRow", 5, 80, 28, 6, 1},
                      MoveCase{"RightFromTheWrapPositionToTheNextRow", 5, 81, 28, 6, 1},
                      MoveCase{"RightFromColumn80OnRow24Stays", 24, 80, 28, 24, 80},
                      MoveCase{"RightOnRow25", 25, 3, 28, 25, 4},
                      MoveCase{"LeftInTheRow", 5, 10, 29, 5, 9},
                      MoveCase{"LeftFromColumn1ToTheRowAbove", 5, 1, 29, 4, 80},
                      MoveCase{"LeftFromColumn1OnRow1Stays", 1, 1, 29, 1, 1},
                      MoveCase{"LeftFromColumn1OnRow25Stays", 25, 1, 29, 25, 1},
                      MoveCase{"LeftFromTheWrapPosition", 5, 81, 29, 5, 80},
                      MoveCase{"Up", 5, 10, 30, 4, 10},
                      MoveCase{"UpOnRow1Stays", 1, 10, 30, 1, 10},
                      MoveCase{"UpOnRow25Stays", 25, 10, 30, 25, 10},
                      MoveCase{"Down", 5, 10, 31, 6, 10},
                      MoveCase{"DownOnRow24Stays", 24, 10, 31, 24, 10},
                      MoveCase{"DownOnRow23", 23, 10, 31, 24, 10},
                      MoveCase{"VerticalTabHomes", 12, 40, 11, 1, 1}),
    [](const ::testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });
// clang-format on

struct IntegerCase {
    const char* name;
    std::int16_t value;
    // Holds the complete output including its trailing blank: a minus sign or a blank, the digits,
    // then one blank. The value -32768 matters because its positive counterpart does not fit in 16
    // bits, so negating it in that type would not work.
    std::string text;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class IntegerText : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerText, HasASignPositionDigitsAndATrailingBlank) {
    const IntegerCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(2, 1);
    screen.printInteger(c.value);
    // Reads one cell more than the number occupies and expects it to be blank. For 0 the output is
    // three cells, the fourth is untouched, and the cursor stands on it at column 4.
    EXPECT_EQ(rowText(screen, 2, 1, static_cast<int>(c.text.size()) + 1), c.text + " ");
    EXPECT_EQ(screen.cursorColumn(), static_cast<int>(c.text.size()) + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Values, IntegerText,
    ::testing::Values(IntegerCase{"Zero", 0, " 0 "}, IntegerCase{"One", 1, " 1 "},
                      IntegerCase{"MinusOne", -1, "-1 "}, IntegerCase{"MinusFive", -5, "-5 "},
                      IntegerCase{"Largest", 32767, " 32767 "},
                      IntegerCase{"Smallest", -32768, "-32768 "}),
    [](const ::testing::TestParamInfo<IntegerCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST(IntegerFit, TheTrailingBlankCountsForTheFitRule) {
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(1, 75);
    // Sign and digits alone are 6 bytes and would just fit in columns 75 to 80. Only the trailing
    // blank makes the item too long and sends it to row 2.
    screen.printInteger(-32768);  // 7 bytes, 6 cells left
    EXPECT_EQ(rowText(screen, 1, 75, 80), blanks(6));
    EXPECT_EQ(rowText(screen, 2, 1, 7), "-32768 ");
    screen.moveCursor(3, 74);
    screen.printInteger(-32768);  // 7 bytes, 7 cells left
    EXPECT_EQ(rowText(screen, 3, 74, 80), "-32768 ");
    EXPECT_EQ(screen.cursorColumn(), 81);
}

struct TabCase {
    int from;
    // The target repeats every 80 columns: 81 means column 1 and 105 means column 25, while 0 and
    // negative numbers also mean column 1. A target left of the cursor is reached on the next row,
    // and a target equal to the current column moves nothing. So from column 25, 105 stays at
    // column 25 of row 3, while 1 goes to row 4.
    int n;
    int endRow;
    int endColumn;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << "from " << c.from << " tabTo " << c.n; }

class TabTo : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabTo, WritesBlanksUpToTheTargetColumn) {
    const TabCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    for (int row = 3; row <= 4; ++row) {
        screen.moveCursor(row, 1);
        // The filler makes written blanks visible, since on a cleared row they would look the same
        // as untouched cells. Each row ends with a pending wrap, which the next moveCursor drops
        // without a line end.
        screen.putText(std::string(80, '#'));
    }
    screen.moveCursor(3, c.from);
    screen.tabTo(c.n);
    EXPECT_EQ(screen.cursorRow(), c.endRow);
    EXPECT_EQ(screen.cursorColumn(), c.endColumn);
    if (c.endRow == 3) {
        // The target column itself is not written. From 25 to 30 the blanks cover columns 25 to
        // 29, and the filler must still start at column 30.
        EXPECT_EQ(rowText(screen, 3, c.from, c.endColumn - 1), blanks(c.endColumn - c.from));
        EXPECT_EQ(rowText(screen, 3, c.endColumn, 80), std::string(81 - c.endColumn, '#'));
    } else {
        // Going on to the next row must leave the rest of row 3 alone: the line end moves the
        // cursor without blanking what it skips.
        EXPECT_EQ(rowText(screen, 3), std::string(80, '#'));
        EXPECT_EQ(rowText(screen, 4, 1, c.endColumn - 1), blanks(c.endColumn - 1));
        EXPECT_EQ(rowText(screen, 4, c.endColumn, 80), std::string(81 - c.endColumn, '#'));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TabTo,
                         ::testing::Values(TabCase{25, 0, 4, 1}, TabCase{25, 1, 4, 1},
                                           TabCase{25, 25, 3, 25}, TabCase{25, 81, 4, 1},
                                           TabCase{30, 0, 4, 1}, TabCase{30, 1, 4, 1},
                                           TabCase{30, 25, 4, 25}, TabCase{30, 81, 4, 1},
                                           TabCase{25, 30, 3, 30}, TabCase{25, -7, 4, 1},
                                           TabCase{25, 105, 3, 25}, TabCase{1, 80, 3, 80}));
// clang-format on

TEST(TabToWrap, FromThePendingWrapMakesOneLineEnd) {
    TextScreen screen;
    screen.clearScreen();
    screen.putText(std::string(80, 'a'));
    // Column 10 lies left of the pending position 81, so a line end is needed, and the wrap needs
    // one too. Both must be met by the same line end: the cursor goes to row 2, not row 3.
    screen.tabTo(10);
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 10);
    EXPECT_EQ(rowText(screen, 3), blanks(80));
}

// Labels every window row and row 25, so a scroll shows where each went.
void labelRows(TextScreen& screen) {
    for (int row = 1; row <= TextScreen::kWindowRows; ++row) {
        screen.moveCursor(row, 1);
        screen.putText("R" + std::to_string(row));
    }
    // The key line must be off when this runs, because moveCursor refuses row 25 while it is
    // shown.
    screen.moveCursor(25, 1);
    screen.putText("KEEP");
}

struct ScrollCase {
    const char* name;
    std::function<void(TextScreen&)> act;
    std::string lastRowText;  // what row 24 starts with after the scroll
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, MovesTheWindowUpAndKeepsRow25) {
    const ScrollCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    labelRows(screen);
    // Set after the labels are written, so the old rows carry attribute 7 and only the row that
    // scrolls in can have 0x1F.
    screen.setColours(15, 1);
    (void)screen.takeChangedRows();
    c.act(screen);
    for (int row = 1; row <= 23; ++row) {
        // Pads to three characters so that short and long labels compare alike: row 1 must hold
        // "R2 " and row 9 must hold "R10".
        EXPECT_EQ(rowText(screen, row, 1, 3), ("R" + std::to_string(row + 1) + "  ").substr(0, 3))
            << "row " << row;
    }
    EXPECT_EQ(rowText(screen, 24, 1, static_cast<int>(c.lastRowText.size())), c.lastRowText);
    // No case writes as far as column 80 of the new row 24, so this cell shows how the scroll
    // filled it: a blank in the current colours, 15 on 1.
    EXPECT_EQ(screen.cell(24, 80), (Cell{32, 0x1F}));
    EXPECT_EQ(rowText(screen, 25, 1, 5), "KEEP ");
    EXPECT_EQ(screen.cell(25, 1).attribute, 7);
    EXPECT_EQ(screen.cursorRow(), 24);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Scrolling,
    ::testing::Values(ScrollCase{"LineEndOnRow24",
                                 [](TextScreen& s) {
                                     s.moveCursor(24, 10);
                                     s.endLine();
                                 },
                                 blanks(80)},
                      ScrollCase{"LineEndOnRow25CountsAsRow24",
                                 [](TextScreen& s) {
                                     // Row 25 has no row below it, so a line end there acts as on
                                     // row 24: the window scrolls and the cursor goes to row 24,
                                     // with row 25 unchanged.
                                     s.moveCursor(25, 5);
                                     s.endLine();
                                 },
                                 blanks(80)},
                      ScrollCase{"TextWrappingOffRow24",
                                 [](TextScreen& s) {
                                     s.moveCursor(24, 5);
                                     // Columns 5 to 80 take 76 of the 78 bytes. The next one
                                     // forces the scroll and the last two appear on the new row
                                     // 24. Starting at column 5 keeps the old label R24 readable
                                     // on row 23.
                                     s.putText(std::string(78, 'w'));
                                 },
                                 "ww "},
                      ScrollCase{"TextWrappingOffRow25",
                                 [](TextScreen& s) {
                                     s.moveCursor(25, 78);
                                     // The first three bytes fill columns 78 to 80 of row 25,
                                     // clear of the KEEP label. The fourth wraps, scrolls the
                                     // window and lands in column 1 of row 24.
                                     s.putText("xyzq");
                                 },
                                 "q "}),
    [](const ::testing::TestParamInfo<ScrollCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST(ScrollingRow25, TextWrittenOnRow25StaysWhenTheWindowScrolls) {
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(25, 1);
    screen.printItem("KEY");
    screen.endLine();
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(rowText(screen, 25, 1, 4), "KEY ");
}

struct ClearCase {
    int foreground;
    int background;
    // Background bits 0 to 2 go into bits 4 to 6, foreground bits 0 to 3 into the low half, and
    // foregrounds from 16 up set bit 7. For 20 on 9 that is 0x80 from the 16, 0x10 from 9 without
    // its bit 3, and 4, together 0x94.
    std::uint8_t attribute;
};

void PrintTo(const ClearCase& c, std::ostream* os) {
    *os << c.foreground << " on " << c.background;
}

class Clearing : public ::testing::TestWithParam<ClearCase> {};

TEST_P(Clearing, PaintsAllTwentyFiveRowsInTheCurrentColours) {
    const ClearCase& c = GetParam();
    // Byte 12 and clearScreen must give the same result, so each colour pair runs through both,
    // each time on a new screen with old text to remove.
    for (const bool byFormFeed : {false, true}) {
        TextScreen screen;
        screen.clearScreen();
        labelRows(screen);
        screen.moveCursor(12, 30);
        screen.setColours(c.foreground, c.background);
        if (byFormFeed) {
            screen.putChar(12);
        } else {
            screen.clearScreen();
        }
        for (int row = 1; row <= TextScreen::kRows; ++row) {
            for (int column = 1; column <= TextScreen::kColumns; ++column) {
                // Stops at the first wrong cell; otherwise one faulty clear could report up to
                // 2000 failures.
                ASSERT_EQ(screen.cell(row, column), (Cell{32, c.attribute}))
                    << row << "," << column << (byFormFeed ? " by byte 12" : "");
            }
        }
        EXPECT_EQ(screen.cursorRow(), 1);
        EXPECT_EQ(screen.cursorColumn(), 1);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Colours, Clearing,
                         ::testing::Values(ClearCase{1, 7, 0x71}, ClearCase{15, 0, 0x0F},
                                           ClearCase{14, 4, 0x4E}, ClearCase{20, 9, 0x94}));
// clang-format on

struct ColourCase {
    int foreground;
    int background;
    bool accepted;
    std::uint8_t attribute;  // when accepted
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.foreground << " on " << c.background;
}

class SetColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColours, AcceptsTheRangesAndChangesNothingOnARefusal) {
    const ColourCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    // A pair other than the starting colours, so that a refused call that still changed one of the
    // two values would be noticed.
    screen.setColours(14, 4);
    RecordingObserver observer;
    screen.setObserver(&observer);
    (void)screen.takeChangedRows();
    if (c.accepted) {
        screen.setColours(c.foreground, c.background);
        EXPECT_EQ(screen.foreground(), c.foreground);
        EXPECT_EQ(screen.background(), c.background);
        EXPECT_EQ(screen.attribute(), c.attribute);
    } else {
        // The table tests each argument just outside its range, 32 or 16, and also 256, which
        // would become 0 and look valid if it were narrowed to a byte before the check.
        EXPECT_TRUE(raisesError5([&] { screen.setColours(c.foreground, c.background); }));
        EXPECT_EQ(screen.foreground(), 14);
        EXPECT_EQ(screen.background(), 4);
        EXPECT_EQ(screen.attribute(), 0x4E);
    }
    // Colours apply to what is written next, never to the grid.
    EXPECT_EQ(screen.cell(1, 1), (Cell{32, 7}));
    EXPECT_EQ(screen.takeChangedRows(), 0U);
    EXPECT_TRUE(observer.events.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Numbers, SetColours,
    ::testing::Values(ColourCase{7, 0, true, 0x07}, ColourCase{0, 0, true, 0x00},
                      ColourCase{15, 7, true, 0x7F}, ColourCase{16, 0, true, 0x80},
                      ColourCase{31, 15, true, 0xFF}, ColourCase{1, 8, true, 0x01},
                      ColourCase{32, 0, false, 0}, ColourCase{0, 16, false, 0},
                      ColourCase{-1, 0, false, 0}, ColourCase{0, -1, false, 0},
                      ColourCase{256, 0, false, 0}, ColourCase{0, 256, false, 0}));
// clang-format on

struct PositionCase {
    int row;
    int column;
    bool keyLine;
    bool accepted;
};

void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << "row " << c.row << " column " << c.column << (c.keyLine ? " key line on" : "");
}

class MoveCursor : public ::testing::TestWithParam<PositionCase> {};

TEST_P(MoveCursor, PlacesTheCursorOrRefusesWithNothingChanged) {
    const PositionCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    screen.setKeyLine(c.keyLine);
    screen.moveCursor(7, 9);
    // The cursor is made visible because an accepted move hides it while a refused one must leave
    // it showing; this tells the two apart even beyond the position.
    screen.showCursor(CursorShape::Underline);
    RecordingObserver observer;
    screen.setObserver(&observer);
    (void)screen.takeChangedRows();
    if (c.accepted) {
        screen.moveCursor(c.row, c.column);
        EXPECT_EQ(screen.cursorRow(), c.row);
        EXPECT_EQ(screen.cursorColumn(), c.column);
        EXPECT_FALSE(screen.cursorVisible());
    } else {
        EXPECT_TRUE(raisesError5([&] { screen.moveCursor(c.row, c.column); }));
        EXPECT_EQ(screen.cursorRow(), 7);
        EXPECT_EQ(screen.cursorColumn(), 9);
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_TRUE(observer.events.empty());
    }
    // Holds for both outcomes: moving the cursor, or hiding it, is not a change to any row's
    // cells.
    EXPECT_EQ(screen.takeChangedRows(), 0U);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Positions, MoveCursor,
    ::testing::Values(PositionCase{1, 1, false, true}, PositionCase{24, 80, true, true},
                      PositionCase{25, 1, false, true}, PositionCase{25, 80, false, true},
                      PositionCase{25, 1, true, false}, PositionCase{0, 1, false, false},
                      PositionCase{26, 1, false, false}, PositionCase{1, 0, false, false},
                      PositionCase{1, 81, false, false}, PositionCase{-1, 1, false, false},
                      PositionCase{256, 1, false, false}, PositionCase{1, 256, false, false}));
// clang-format on

const std::string kKeyLinePicture =
    "1       2       3       4       5       6       7       8       "
    "9       10      ";

TEST(KeyLine, ShowsTheTenKeyPlacesInTheCurrentColours) {
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(5, 6);
    screen.setColours(0, 7);
    (void)screen.takeChangedRows();
    screen.setKeyLine(true);
    EXPECT_TRUE(screen.keyLineShown());
    EXPECT_EQ(rowText(screen, 25), kKeyLinePicture);
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
        EXPECT_EQ(screen.cell(25, column).attribute, 0x70) << column;
    }
    EXPECT_EQ(screen.cell(24, 1).attribute, 7);
    // Bit 0 stands for row 1, so bit 24 is row 25, the only row that showing the keys may repaint.
    EXPECT_EQ(screen.takeChangedRows(), 1U << 24);
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 6);
    EXPECT_TRUE(raisesError5([&] { screen.moveCursor(25, 1); }));

    // Asking for the state it already has repaints nothing, even in other colours.
    screen.setColours(15, 1);
    screen.setKeyLine(true);
    EXPECT_EQ(screen.takeChangedRows(), 0U);
    EXPECT_EQ(screen.cell(25, 1).attribute, 0x70);

    // With the key line on, clearing paints row 25 with the keys again rather than with blanks,
    // and in the current colours: 15 on 1 gives 0x1F.
    screen.clearScreen();
    EXPECT_EQ(rowText(screen, 25), kKeyLinePicture);
    EXPECT_EQ(screen.cell(25, 1).attribute, 0x1F);
    EXPECT_EQ(screen.cell(25, 80).attribute, 0x1F);

    screen.setColours(2, 4);
    screen.setKeyLine(false);
    EXPECT_FALSE(screen.keyLineShown());
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
        EXPECT_EQ(screen.cell(25, column), (Cell{32, 0x42})) << column;
    }
    // Needs no check of its own: if row 25 were still refused, the ProgramEnd would escape and
    // fail the test.
    screen.moveCursor(25, 1);
}

TEST(KeyLine, TurningItOffWhenOffChangesNothing) {
    TextScreen screen;
    screen.clearScreen();
    labelRows(screen);
    (void)screen.takeChangedRows();
    screen.setKeyLine(false);
    // A needless repaint for a key line that is already off would have wiped this label.
    EXPECT_EQ(rowText(screen, 25, 1, 4), "KEEP");
    EXPECT_EQ(screen.takeChangedRows(), 0U);
}

TEST(EndScreen, BlanksRow25ShowsTheCursorAsAtStartAndKeepsTheRest) {
    for (const bool keyLine : {false, true}) {
        TextScreen screen;
        screen.clearScreen();
        // Must come before setKeyLine, since writing the label on row 25 would be refused once the
        // keys are shown.
        labelRows(screen);
        screen.setKeyLine(keyLine);
        screen.moveCursor(9, 4);
        screen.setColours(11, 3);
        screen.endScreen();
        EXPECT_FALSE(screen.keyLineShown());
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
            EXPECT_EQ(screen.cell(25, column), (Cell{32, 0x3B})) << column;
        }
        for (int row = 1; row <= TextScreen::kWindowRows; ++row) {
            EXPECT_EQ(rowText(screen, row, 1, 3), ("R" + std::to_string(row) + "  ").substr(0, 3));
        }
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.cursorShape(), CursorShape::AsAtStart);
        EXPECT_EQ(screen.cursorRow(), 9);
        EXPECT_EQ(screen.cursorColumn(), 4);
    }
}

// The visible cursor goes whenever the screen is cleared, the cursor placed or a byte written.
struct HideCase {
    const char* name;
    std::function<void(TextScreen&)> act;
    // True for calls that neither draw a byte nor place the cursor. MoveCursor in the table goes
    // to the position the cursor already has and must hide it all the same.
    bool staysVisible;
};

void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

class VisibleCursor : public ::testing::TestWithParam<HideCase> {};

TEST_P(VisibleCursor, IsHiddenByEveryDrawingOperation) {
    const HideCase& c = GetParam();
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(3, 3);
    screen.showCursor(CursorShape::HalfBlock);
    ASSERT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorShape(), CursorShape::HalfBlock);
    c.act(screen);
    EXPECT_EQ(screen.cursorVisible(), c.staysVisible);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Operations, VisibleCursor,
    ::testing::Values(HideCase{"ClearScreen", [](TextScreen& s) { s.clearScreen(); }, false},
                      HideCase{"MoveCursor", [](TextScreen& s) { s.moveCursor(3, 3); }, false},
                      HideCase{"PutChar", [](TextScreen& s) { s.putChar('a'); }, false},
                      HideCase{"PrintItem", [](TextScreen& s) { s.printItem("abc"); }, false},
                      HideCase{"PrintInteger", [](TextScreen& s) { s.printInteger(7); }, false},
                      HideCase{"EndLine", [](TextScreen& s) { s.endLine(); }, false},
                      HideCase{"TabTo", [](TextScreen& s) { s.tabTo(20); }, false},
                      HideCase{"HideCursor", [](TextScreen& s) { s.hideCursor(); }, false},
                      HideCase{"SetColours", [](TextScreen& s) { s.setColours(1, 2); }, true},
                      HideCase{"Bell", [](TextScreen& s) { s.putChar(7); }, true},
                      HideCase{"EmptyItem", [](TextScreen& s) { s.printItem(""); }, true}),
    [](const ::testing::TestParamInfo<HideCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST(Observer, IsToldOncePerOperationThatChangedSomething) {
    TextScreen screen;
    RecordingObserver observer;
    screen.setObserver(&observer);
    screen.clearScreen();
    // All 25 rows are reported although the new screen was already blank in the same colours, so a
    // clear marks rows without comparing their contents.
    EXPECT_EQ(screen.takeChangedRows(), (1U << 25) - 1);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed"}));

    observer.events.clear();
    screen.moveCursor(3, 1);
    screen.printItem(std::string(90, 'z'));
    // The 90 bytes start in column 1, so they fill row 3 and put ten on row 4, which are bits 2
    // and 3. The two events are one for the move and one for the whole item, however many rows it
    // touches.
    EXPECT_EQ(screen.takeChangedRows(), (1U << 2) | (1U << 3));
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed", "changed"}));

    observer.events.clear();
    screen.moveCursor(4, 11);  // already there
    screen.setColours(3, 0);
    screen.printItem("");
    screen.setKeyLine(false);
    screen.hideCursor();
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(screen.takeChangedRows(), 0U);

    screen.showCursor(CursorShape::Underline);
    // Asking for the shape already showing is silent; the first call and the change of shape
    // account for the two events. Neither marks a row, because the cursor is not part of the
    // cells.
    screen.showCursor(CursorShape::Underline);
    screen.showCursor(CursorShape::HalfBlock);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed", "changed"}));
    EXPECT_EQ(screen.takeChangedRows(), 0U);
}

TEST(Observer, TheBellSoundsAfterWhatCameBeforeItIsShown) {
    TextScreen screen;
    screen.clearScreen();
    RecordingObserver observer;
    screen.setObserver(&observer);
    screen.putText("A\aB");
    // The A is reported before the bell, and B gets its own report after it, so one call gives two
    // change events here. A bell with nothing drawn before or after it gives no change event.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed", "bell", "changed"}));
    observer.events.clear();
    screen.putChar(7);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"bell"}));
}

TEST(Observer, ScrollingReportsEveryWindowRowButNotRow25) {
    TextScreen screen;
    screen.clearScreen();
    screen.moveCursor(24, 1);
    (void)screen.takeChangedRows();
    screen.endLine();
    // Bits 0 to 23 stand for rows 1 to 24. Bit 24 must stay clear because row 25 does not move.
    EXPECT_EQ(screen.takeChangedRows(), (1U << 24) - 1);
}

// Writes the way step by step writing does, one putChar per byte, as the reference for the block
// path; the fit rule is applied here so that printItem can be compared too.
void referencePrintItem(TextScreen& screen, const std::string& text) {
    // An empty item must be excluded first, or the other tests alone would leave it to the
    // arithmetic. With the wrap pending, 81 minus 81 leaves 0 cells, so any item with at least one
    // byte ends the line here.
    if (!text.empty() && static_cast<int>(text.size()) > 81 - screen.cursorColumn() &&
        screen.cursorColumn() != 1) {
        screen.endLine();
    }
    // The cast matters where char is signed: bytes from 128 up would otherwise be negative numbers
    // instead of glyph numbers.
    for (char c : text) screen.putChar(static_cast<std::uint8_t>(c));
}

void expectSameScreens(const TextScreen& a, const TextScreen& b, const std::string& what) {
    // A failed ASSERT returns only from this helper, so the caller has to ask for a fatal failure
    // itself in order to stop.
    ASSERT_EQ(a.cursorRow(), b.cursorRow()) << what;
    ASSERT_EQ(a.cursorColumn(), b.cursorColumn()) << what;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
            ASSERT_EQ(a.cell(row, column), b.cell(row, column))
                << what << " at " << row << "," << column;
        }
    }
}

TEST(BlockPath, GivesTheSameCellsAndCursorAsWritingByteByByte) {
    // The fixed seed makes the engine give the same numbers on every run, so a failing round can
    // be repeated with the same library.
    std::mt19937 random(20261223);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Both screens live through all rounds, so each round starts on what earlier ones left,
    // including scrolled rows and mixed colours. One difference would spread to later rounds,
    // which is why the loop stops at the first.
    TextScreen block;
    TextScreen bytes;
    block.clearScreen();
    bytes.clearScreen();
    for (int round = 0; round < 3000; ++round) {
        const int row = pick(1, 25);
        const int column = pick(1, 80);
        const int foreground = pick(0, 31);
        const int background = pick(0, 15);
        std::string text(static_cast<std::size_t>(pick(0, 100)), ' ');
        // One round in four mixes in bytes 0 to 31, about one byte in ten. The other rounds are
        // unbroken runs of drawable bytes, and lengths from 0 to 100 cover both empty text and
        // text that must wrap.
        const bool withControls = pick(0, 3) == 0;
        for (char& c : text) {
            c = static_cast<char>(withControls && pick(0, 9) == 0 ? pick(0, 31) : pick(32, 255));
        }
        const bool asItem = pick(0, 1) == 1;
        const bool fromWrap = pick(0, 7) == 0;
        for (TextScreen* screen : {&block, &bytes}) {
            screen->setColours(foreground, background);
            screen->moveCursor(row, column);
            if (fromWrap) {
                // Writing one byte in column 80 is the way to a pending wrap, since moveCursor
                // does not accept column 81. Both screens get it through putChar, so they are
                // still equal when the compared writing begins.
                screen->moveCursor(row, 80);
                screen->putChar('w');
            }
        }
        if (asItem) {
            block.printItem(text);
            referencePrintItem(bytes, text);
        } else {
            block.putText(text);
            for (char c : text) bytes.putChar(static_cast<std::uint8_t>(c));
        }
        expectSameScreens(block, bytes, "round " + std::to_string(round));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace morvane

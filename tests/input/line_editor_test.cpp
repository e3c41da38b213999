/*
 * Types keys at the line editor and checks the line it returns, the cells it leaves on the screen,
 * the cursor and the bells. The fixture ties a text screen, a scripted keyboard and a shared log
 * together; edit() puts the cursor on the start cell, queues the keys and runs one editor until
 * Enter or an exception. Keys queued with typeLater come one per wait, while those queued with
 * typeAhead are already there and are taken in batches of up to 16. Many tests hook beforeWait to
 * record the cursor between keys, so entry 0 is the state before the first key.
 */
#include "input/line_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "errors/program_end.hpp"
#include "screen/text_screen.hpp"
#include "support/console_log.hpp"
#include "support/key_strokes.hpp"
#include "support/scripted_keyboard.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;

// A screen cell counted from 1, as the screen does. The defaulted comparison lets whole lists of
// positions be compared at once.
struct Position {
    int row;
    int column;
    friend bool operator==(const Position&, const Position&) = default;
};

void PrintTo(const Position& p, std::ostream* os) { *os << "row " << p.row << " col " << p.column; }

// Not derived from a GoogleTest class, so the same helpers can be joined with TestWithParam for
// the tables and with Test for the single cases below.
class EditorFixture {
protected:
    // The screen is given a pointer to bellLog, which is declared before it and therefore
    // destroyed after it.
    EditorFixture() { screen.setObserver(&bellLog); }

    // Edits a line starting at the given cell with the keys typed one by one, as a user types.
    std::string edit(int row, int column, const KeyScript& script) {
        screen.moveCursor(row, column);
        // One key per wait: the editor finishes with a key and shows its cursor before the next
        // arrives. Batches need typeAhead instead.
        for (const Key& key : keysOf(script)) keyboard.typeLater(key);
        LineEditor editor(screen, keyboard, tunes);
        std::string line = editor.edit();
        // Reached only when edit() returns. A user break or an error leaves the field as it was.
        insertModeAtEnd = editor.insertMode();
        return line;
    }

    // Reads cells of a single row and does not run on to the next, so the last column asked for
    // must be at most 80. A line that crosses the row end is checked with one call for each row.
    std::string rowText(int row, int column, int count) const {
        std::string text;
        for (int c = column; c < column + count; ++c) {
            text.push_back(static_cast<char>(screen.cell(row, c).glyph));
        }
        return text;
    }

    Position cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

    // Other entries, such as the wait for the tunes, share the log and are not counted.
    long bells() const { return std::count(log.begin(), log.end(), "bell"); }

    // Declared first because tunes and bellLog are built on it.
    ConsoleLog log;
    LoggedTunes tunes{log};
    LoggedBell bellLog{log};
    TextScreen screen;
    ScriptedKeyboard keyboard;
    // Starts true, so a check that insert mode is off passes only after an edit has returned and
    // reported it.
    bool insertModeAtEnd = true;
};

// ---- Editing keys: the line returned and where the cursor stood when Enter was pressed ----

struct EditCase {
    const char* name;
    KeyScript keys;  // Enter is added
    std::string line;
    // Counted from 0 within the line; one past the last character means the cursor stands after
    // the text.
    int cursorIndex;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditingKeys : public EditorFixture, public ::testing::TestWithParam<EditCase> {};

// Each case runs on a fresh screen and keyboard. A tab goes to the next multiple of 8: from index
// 5 it adds 3 blanks, and from index 8 it adds 8 and ends at 16. In overwrite mode those blanks
// replace characters, in insert mode they push them right.
TEST_P(EditingKeys, ChangeLineAndCursor) {
    const EditCase& c = GetParam();
    KeyScript keys = c.keys;
    keys.push_back(kEnter);
    EXPECT_EQ(edit(10, 1, keys), c.line);
    // The line starts in column 1, so after typing abc, index 3 is column 4. Enter leaves the
    // cursor where it stood.
    EXPECT_EQ(cursor(), (Position{10, 1 + c.cursorIndex}));
    // The expected text is padded to 20 cells, so characters left behind by a deletion are caught
    // too: abcd shortened to acd must be followed by 17 blanks.
    EXPECT_EQ(rowText(10, 1, 20), (c.line + std::string(20, ' ')).substr(0, 20));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, EditingKeys,
    ::testing::Values(
        EditCase{"EnterAtOnce", {}, "", 0},
        EditCase{"Typing", {"abc"}, "abc", 3},
        EditCase{"EnterTakesWholeLineWhereverTheCursorIs", {"abc", kLeft, kLeft}, "abc", 1},
        EditCase{"OverwriteReplacesUnderCursor", {"abc", kHome, "X"}, "Xbc", 1},
        EditCase{"OverwriteExtendsAtEnd", {"abc", kLeft, "XYZ"}, "abXYZ", 5},
        EditCase{"InsertPushesRestRight", {"abc", kHome, kIns, "XY"}, "XYabc", 2},
        EditCase{"InsSwitchesBackToOverwrite", {"abc", kHome, kIns, kIns, "X"}, "Xbc", 1},
        EditCase{"CtrlRSwitchesInsert", {"abc", kHome, ctrl('R'), "X"}, "Xabc", 1},
        EditCase{"RightInsideMoves", {"abc", kHome, kRight}, "abc", 1},
        EditCase{"RightAtEndTypesBlank", {"ab", kRight}, "ab ", 3},
        EditCase{"CtrlBackslashAtEndTypesBlank", {"ab", Key{28, 0}}, "ab ", 3},
        EditCase{"LeftAtFirstPositionStays", {"a", kHome, kLeft}, "a", 0},
        EditCase{"CtrlBracketMovesLeft", {"ab", Key{29, 0}}, "ab", 1},
        EditCase{"HomeAndEnd", {"abc", kHome, kEnd}, "abc", 3},
        EditCase{"CtrlKAndCtrlN", {"abc", ctrl('K'), kRight, ctrl('N')}, "abc", 3},
        EditCase{"BackspaceDeletesLeft", {"abcd", kLeft, kLeft, kBackspace}, "acd", 1},
        EditCase{"BackspaceAtFirstPositionDeletesUnderCursor", {"abc", kHome, kBackspace}, "bc",
                 0},
        EditCase{"BackspaceOnEmptyLine", {kBackspace}, "", 0},
        EditCase{"DelUnderCursor", {"abc", kHome, kRight, kDel}, "ac", 1},
        EditCase{"DelAtEndDoesNothing", {"abc", kDel}, "abc", 3},
        EditCase{"TabAtIndexZero", {kTab}, "        ", 8},
        EditCase{"TabAtIndexFive", {"abcde", kTab}, "abcde   ", 8},
        EditCase{"TabAtIndexEight", {"abcdefgh", kTab}, "abcdefgh        ", 16},
        EditCase{"TabOverwritesInOverwriteMode", {"abcdefghij", kHome, kTab}, "        ij", 8},
        EditCase{"TabInsertsInInsertMode", {"abc", kHome, kIns, kTab}, "        abc", 8},
        EditCase{"CtrlEErasesToEnd", {"abcdef", kLeft, kLeft, kLeft, ctrl('E')}, "abc", 3},
        EditCase{"CtrlEndErasesToEnd", {"abcdef", kHome, kRight, kCtrlEnd}, "a", 1},
        EditCase{"EscEmptiesLine", {"abc", kLeft, kEsc}, "", 0},
        EditCase{"CtrlUEmptiesLine", {"abc", ctrl('U'), "d"}, "d", 1},
        EditCase{"CtrlJDoesNothing", {"ab", ctrl('J')}, "ab", 2},
        EditCase{"FunctionKeysDoNothing",
                 {"ab", extendedKey(scan::kF1), extendedKey(scan::kF1 + 9), extendedKey(scan::kF12)},
                 "ab", 2},
        EditCase{"UnknownKeyDoesNothing", {"ab", extendedKey(scan::kUnknown)}, "ab", 2},
        EditCase{"ControlCharactersTypedAsGlyphs", {ctrl('A'), ctrl('D'), ctrl('Z')}, "\x01\x04\x1A",
                 3},
        EditCase{"HighBytesTyped", {"\x82\xE9\xFF"}, "\x82\xE9\xFF", 3}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });
// clang-format on

// ---- Insert mode: which keys end it ----

struct ModeCase {
    const char* name;
    Key key;
    // Whether insert mode is still on at the wait after the key.
    bool insertAfter;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class InsertModeKeys : public EditorFixture, public ::testing::TestWithParam<ModeCase> {};

// The cursor's shape while the editor waits tells the mode: a half block for insert.
TEST_P(InsertModeKeys, EndOrKeepInsertMode) {
    const ModeCase& c = GetParam();
    std::vector<CursorShape> shapes;
    // Runs before each wait for a key, so an entry shows the mode left by the key before it.
    keyboard.beforeWait = [&] {
        ASSERT_TRUE(screen.cursorVisible());
        shapes.push_back(screen.cursorShape());
    };
    // Nine keys and so nine waits. The cursor is at index 2 of abcd when the tested key comes,
    // which gives Backspace, Del and the moves in both directions something to work on.
    edit(10, 1, {"abcd", kLeft, kLeft, kIns, c.key, kEnter});
    // The next line reads the last entry but one, which needs two entries.
    ASSERT_GE(shapes.size(), 2u);
    // The wait for the tested key itself: insert mode must be on here, or a key that ends it would
    // prove nothing.
    EXPECT_EQ(shapes[shapes.size() - 2], CursorShape::HalfBlock) << "insert mode after Ins";
    EXPECT_EQ(shapes.back(), c.insertAfter ? CursorShape::HalfBlock : CursorShape::Underline);
    EXPECT_FALSE(screen.cursorVisible());
    // Enter ends insert mode whichever key came before it, even one that kept it.
    EXPECT_FALSE(insertModeAtEnd);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, InsertModeKeys,
    ::testing::Values(ModeCase{"Left", kLeft, false}, ModeCase{"Right", kRight, false},
                      ModeCase{"Home", kHome, false}, ModeCase{"End", kEnd, false},
                      ModeCase{"CtrlLeft", kCtrlLeft, false},
                      ModeCase{"CtrlRight", kCtrlRight, false},
                      ModeCase{"CtrlB", ctrl('B'), false}, ModeCase{"CtrlF", ctrl('F'), false},
                      ModeCase{"CtrlK", ctrl('K'), false}, ModeCase{"CtrlN", ctrl('N'), false},
                      ModeCase{"CtrlBackslash", Key{28, 0}, false},
                      ModeCase{"CtrlBracket", Key{29, 0}, false},
                      ModeCase{"CtrlE", ctrl('E'), false}, ModeCase{"CtrlEnd", kCtrlEnd, false},
                      ModeCase{"Esc", kEsc, false}, ModeCase{"CtrlU", ctrl('U'), false},
                      ModeCase{"CtrlJ", ctrl('J'), false}, ModeCase{"InsAgain", kIns, false},
                      ModeCase{"Backspace", kBackspace, true}, ModeCase{"Del", kDel, true},
                      ModeCase{"Tab", kTab, true}, ModeCase{"TypedCharacter", Key{'x', 0}, true},
                      ModeCase{"CtrlT", ctrl('T'), true},
                      ModeCase{"F1", extendedKey(scan::kF1), true},
                      ModeCase{"BeepingUp", extendedKey(scan::kUp), true}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.name); });
// clang-format on

// ---- Keys that only beep ----

struct BeepCase {
    const char* name;
    Key key;
    // 1 for a key that is refused aloud, 0 for one that is ignored in silence.
    long bells;
};

void PrintTo(const BeepCase& c, std::ostream* os) { *os << c.name; }

class BeepingKeys : public EditorFixture, public ::testing::TestWithParam<BeepCase> {};

TEST_P(BeepingKeys, BeepAndLeaveLineAlone) {
    const BeepCase& c = GetParam();
    // After Left the cursor is on the b, and the X typed afterwards replaces it. A tested key that
    // moved the cursor, changed the text or was typed itself would give something other than aX.
    EXPECT_EQ(edit(10, 1, {"ab", kLeft, c.key, "X", kEnter}), "aX");
    EXPECT_EQ(bells(), c.bells);
    // A silent key may leave the log empty, and then there is no first entry to read.
    if (c.bells > 0) {
        EXPECT_EQ(log.front(), "wait for tunes") << "the bell waits for the tone sequencer";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, BeepingKeys,
    ::testing::Values(BeepCase{"Up", extendedKey(scan::kUp), 1},
                      BeepCase{"Down", extendedKey(scan::kDown), 1},
                      BeepCase{"PgUp", extendedKey(scan::kPgUp), 1},
                      BeepCase{"PgDn", extendedKey(scan::kPgDn), 1},
                      BeepCase{"CtrlHome", extendedKey(scan::kCtrlHome), 1},
                      BeepCase{"CtrlPgUp", extendedKey(scan::kCtrlPgUp), 1},
                      BeepCase{"CtrlPgDn", extendedKey(scan::kCtrlPgDn), 1},
                      BeepCase{"ShiftTab", extendedKey(scan::kShiftTab), 1},
                      BeepCase{"Ctrl2", extendedKey(scan::kCtrl2), 1},
                      BeepCase{"CtrlG", ctrl('G'), 1}, BeepCase{"CtrlL", ctrl('L'), 1},
                      BeepCase{"CtrlCaret", Key{30, 0}, 1},
                      BeepCase{"CtrlUnderscore", Key{31, 0}, 1},
                      BeepCase{"CtrlPrtSc", extendedKey(scan::kCtrlPrtSc), 1},
                      BeepCase{"AltQ", extendedKey(scan::kAltQ), 1},
                      BeepCase{"AltL", extendedKey(scan::kAltA + 8), 1},
                      BeepCase{"AltM", extendedKey(scan::kAltZ + 6), 1},
                      BeepCase{"Alt0", extendedKey(scan::kAlt1 + 9), 1},
                      BeepCase{"AltMinus", extendedKey(scan::kAltMinus), 1},
                      BeepCase{"AltEquals", extendedKey(scan::kAltEquals), 1},
                      BeepCase{"ShiftF1", extendedKey(scan::kShiftF1), 1},
                      BeepCase{"CtrlF10", extendedKey(scan::kCtrlF1 + 9), 1},
                      BeepCase{"AltF10", extendedKey(scan::kAltF1 + 9), 1},
                      BeepCase{"AltF12", extendedKey(scan::kAltF12), 1},
                      BeepCase{"RefusedCharacter", extendedKey(scan::kRefusedCharacter), 1},
                      BeepCase{"F12Silent", extendedKey(scan::kF12), 0},
                      BeepCase{"UnknownSilent", extendedKey(scan::kUnknown), 0}),
    [](const ::testing::TestParamInfo<BeepCase>& param) { return std::string(param.param.name); });
// clang-format on

// ---- Word-wise moves ----

class LineEditorOnScreen : public EditorFixture, public ::testing::Test {};

// A word starts at a letter or digit after something else, so the two dashes are skipped and the
// stop is on the c. Going right from the last word leads to the end of the line, and going left
// from the first stays put.
TEST_F(LineEditorOnScreen, WordMovesStopOnFirstCharacterOfWords) {
    std::vector<int> columns;
    keyboard.beforeWait = [&] { columns.push_back(screen.cursorColumn()); };
    // "ab12 --cd ef": words start at indexes 0, 7 and 10.
    edit(10, 1,
         {"ab12 --cd ef", kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlRight, kCtrlRight,
          kCtrlRight, kCtrlRight, kLeft, ctrl('B'), ctrl('F'), kEnter});
    // The last 11 entries belong to the 11 moves, as each position is recorded at the wait after
    // its move and the final wait is the one for Enter. Columns are index + 1: 11, 8 and 1 are the
    // words at 10, 7 and 0, and 13 is the end of the line.
    const std::vector<int> afterMoves(columns.end() - 11, columns.end());
    EXPECT_EQ(afterMoves, (std::vector<int>{11, 8, 1, 1, 8, 11, 13, 13, 12, 11, 13}));
}

// ---- The 255-character limit ----

TEST_F(LineEditorOnScreen, TheTwoHundredFiftySixthCharacterIsRefusedThenBackspaceFreesRoom) {
    const std::string full(255, 'x');
    // The y would be character 256 and is refused with a beep. Backspace brings the line to 254,
    // so the z fits as the 255th.
    std::string line = edit(2, 1, {full, "y", kBackspace, "z", kEnter});
    EXPECT_EQ(line, std::string(254, 'x') + "z");
    EXPECT_EQ(bells(), 1);
}

TEST_F(LineEditorOnScreen, OverwritingInAFullLineIsAllowed) {
    const std::string full(255, 'x');
    // The limit is on the length, not on typing: ab replaces two characters and leaves 255. Right
    // at the end would add a blank, making 256, and is refused.
    EXPECT_EQ(edit(2, 1, {full, kHome, "ab", kEnd, kRight, kEnter}), "ab" + std::string(253, 'x'));
    EXPECT_EQ(bells(), 1) << "only Right at the end of the full line beeps";
}

TEST_F(LineEditorOnScreen, TabThatDoesNotFitIsRefusedWhole) {
    // From index 250 the next tab stop is 256, which takes 6 blanks where 5 would fit. None of
    // them is added.
    EXPECT_EQ(edit(2, 1, {std::string(250, 'x'), kTab, kEnter}), std::string(250, 'x'));
    EXPECT_EQ(bells(), 1);
}

TEST_F(LineEditorOnScreen, InsertingIntoAFullLineIsRefused) {
    const std::string full(255, 'x');
    // The cursor is at the start, but inserting would still lengthen the line to 256, so the mode
    // and not the position decides.
    EXPECT_EQ(edit(2, 1, {full, kHome, kIns, "y", kEnter}), full);
    EXPECT_EQ(bells(), 1);
}

// ---- Keys typed ahead ----

TEST_F(LineEditorOnScreen, TypedAheadBatchThatWouldPassTheLimitIsRefusedWholeWithOneBeep) {
    keyboard.beforeWait = [&] {
        // The 250 characters use up waits 1 to 250, so at wait 251 the line is complete and the
        // batch arrives together, ahead of Enter.
        if (keyboard.waits == 251) keyboard.typeAhead(std::string(16, 'y'));
    };
    // Five of the sixteen would fit, but 250 + 16 passes 255 and the batch is not split.
    EXPECT_EQ(edit(2, 1, {std::string(250, 'x'), kEnter}), std::string(250, 'x'));
    EXPECT_EQ(bells(), 1);
    // Index 250 is three full rows of 80 and 10 cells more, counted from row 2, column 1: row 5,
    // column 11.
    EXPECT_EQ(rowText(5, 11, 16), std::string(16, ' ')) << "nothing of the batch is shown";
}

TEST_F(LineEditorOnScreen, TypedAheadBatchThatFitsExactlyIsTaken) {
    keyboard.beforeWait = [&] {
        // 250 + 5 is exactly 255, the longest line allowed, so there is no beep.
        if (keyboard.waits == 251) keyboard.typeAhead(std::string(5, 'y'));
    };
    EXPECT_EQ(edit(2, 1, {std::string(250, 'x'), kEnter}),
              std::string(250, 'x') + std::string(5, 'y'));
    EXPECT_EQ(bells(), 0);
}

TEST_F(LineEditorOnScreen, BatchesHoldAtMostSixteenCharacters) {
    // 240 characters fit; the batch of 16 after them does not, and the 4 after that do.
    keyboard.typeAhead(std::string(260, 'x'));
    keyboard.typeLater(kEnter);
    LineEditor editor(screen, keyboard, tunes);
    // The refused batch would have ended at 256, one over. It costs all 16 of its characters, but
    // the 4 after it are judged afresh and bring the line to 244.
    EXPECT_EQ(editor.edit(), std::string(244, 'x'));
    EXPECT_EQ(bells(), 1);
}

TEST_F(LineEditorOnScreen, EditingKeyTypedAheadIsHandledAfterTheCharactersBeforeIt) {
    keyboard.typeAhead("abc");
    keyboard.typeAhead(kLeft);
    keyboard.typeAhead(kBackspace);
    keyboard.typeAhead("XY");
    keyboard.typeAhead(kEnter);
    LineEditor editor(screen, keyboard, tunes);
    // Left puts the cursor on the c, Backspace removes the b, and XY then replaces the c and
    // extends the line. Handling an editing key before the characters typed ahead of it would give
    // another line.
    EXPECT_EQ(editor.edit(), "aXY");
}

TEST_F(LineEditorOnScreen, BeepingKeyTypedAheadComesAfterTheBatchBeforeIt) {
    // 255 is 15 batches of 16 and one of 15, so the Up key follows directly on a batch that is not
    // full. It must neither be lost nor spoil that batch.
    keyboard.typeAhead(std::string(255, 'x'));
    keyboard.typeAhead(extendedKey(scan::kUp));
    keyboard.typeAhead(kEnter);
    LineEditor editor(screen, keyboard, tunes);
    EXPECT_EQ(editor.edit(), std::string(255, 'x'));
    EXPECT_EQ(bells(), 1);
}

// ---- The line on the screen ----

TEST_F(LineEditorOnScreen, LongLineRunsOnAcrossTheRowEndAndCursorMovesCrossIt) {
    std::vector<Position> positions;
    keyboard.beforeWait = [&] { positions.push_back(cursor()); };
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 characters
    // The start column leaves 31 cells in row 10, columns 50 to 80, so characters 0 to 30 stand
    // there and the other 9 begin row 11.
    edit(10, 50,
         {text, kHome, kEnd, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft,
          kRight, kEnter});
    EXPECT_EQ(rowText(10, 50, 31), text.substr(0, 31));
    EXPECT_EQ(rowText(11, 1, 9), text.substr(31));
    EXPECT_EQ(rowText(11, 10, 5), "     ");
    // The last 13 entries match the 13 moves: Home, End, ten times Left, and Right. Entry 10 is
    // the ninth Left, index 40 - 9 = 31.
    const std::vector<Position> moves(positions.end() - 13, positions.end());
    EXPECT_EQ(moves.front(), (Position{10, 50})) << "Home";
    EXPECT_EQ(moves[1], (Position{11, 10})) << "End";
    EXPECT_EQ(moves[10], (Position{11, 1})) << "index 31, first cell of the second row";
    EXPECT_EQ(moves[11], (Position{10, 80})) << "Left across the row end";
    EXPECT_EQ(moves[12], (Position{11, 1})) << "Right across the row end";
}

TEST_F(LineEditorOnScreen, ShorterLineBlanksTheCellsItNoLongerUses) {
    const std::string text(40, 'q');
    edit(10, 50, {text, kHome, kDel, kEnter});
    EXPECT_EQ(rowText(10, 50, 31), std::string(31, 'q'));
    // Deleting one of 40 leaves 31 + 8 characters. The cell of the former ninth on this row has to
    // be blanked, or the old last character would stay visible.
    EXPECT_EQ(rowText(11, 1, 10), std::string(8, 'q') + "  ");

    // Erasing from the start empties both rows, including the one the cursor is not on.
    edit(12, 50, {text, kHome, ctrl('E'), kEnter});
    EXPECT_EQ(rowText(12, 50, 31), std::string(31, ' '));
    EXPECT_EQ(rowText(13, 1, 9), std::string(9, ' '));
}

TEST_F(LineEditorOnScreen, InsertingAtTheStartRewritesAcrossTheRowEnd) {
    // The ten digits fill columns 71 to 80 exactly. Two inserted characters push 8 and 9 to the
    // start of the next row, so the whole rest of the line has to be written again.
    edit(10, 71, {"0123456789", kHome, kIns, "ab", kEnter});
    EXPECT_EQ(rowText(10, 71, 10), "ab01234567");
    EXPECT_EQ(rowText(11, 1, 3), "89 ");
}

TEST_F(LineEditorOnScreen, LinePastTheBottomRowScrollsTheWindow) {
    screen.moveCursor(23, 1);
    // A marker above the line: it moves from row 23 to row 22 when the window scrolls by one.
    screen.putText("above");
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 characters
    std::vector<Position> positions;
    keyboard.beforeWait = [&] { positions.push_back(cursor()); };
    // 21 characters fit in columns 60 to 80 of row 24, and the other 15 need a row that is only
    // there after a scroll. The editor must then count the line as starting in row 23.
    edit(24, 60, {text, kHome, kEnter});
    EXPECT_EQ(rowText(22, 1, 5), "above");
    EXPECT_EQ(rowText(23, 60, 21), text.substr(0, 21));
    EXPECT_EQ(rowText(24, 1, 15), text.substr(21));
    EXPECT_EQ(positions.back(), (Position{23, 60}))
        << "Home finds the line's start after the scroll";
    EXPECT_EQ(rowText(25, 1, 5), "     ") << "row 25 does not scroll";
}

TEST_F(LineEditorOnScreen, BatchWrittenPastTheBottomRowKeepsTrackOfTheScroll) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 characters
    keyboard.typeAhead(text);
    std::vector<Position> positions;
    keyboard.beforeWait = [&] { positions.push_back(cursor()); };
    // The text is already waiting and is taken first; Home, End and Enter follow one per wait.
    edit(24, 60, {kHome, kEnd, kEnter});
    EXPECT_EQ(rowText(23, 60, 21), text.substr(0, 21));
    EXPECT_EQ(rowText(24, 1, 16), text.substr(21) + " ");
    // Batches of 16, 16 and 4; the second one scrolls the window.
    EXPECT_EQ(positions,
              (std::vector<Position>{{24, 60}, {24, 76}, {24, 12}, {24, 16}, {23, 60}, {24, 16}}));
}

TEST_F(LineEditorOnScreen, InsertingPushesTheLinePastTheBottomRow) {
    std::vector<Position> positions;
    keyboard.beforeWait = [&] { positions.push_back(cursor()); };
    // Nine characters end in column 79, so nothing scrolls while typing. The two inserted ones
    // make 11, one more than the row holds, and the scroll comes from the rewriting of the rest.
    edit(24, 71, {"012345678", kHome, kIns, "ab", kEnd, kEnter});
    EXPECT_EQ(rowText(23, 71, 10), "ab01234567");
    EXPECT_EQ(rowText(24, 1, 2), "8 ");
    // End is index 11, and ten characters are in row 23, so the cursor is one cell past the first
    // of row 24.
    EXPECT_EQ(positions.back(), (Position{24, 2}));
}

TEST_F(LineEditorOnScreen, LineEndingInTheLastCellOfTheWindowScrollsToShowTheCursor) {
    std::vector<Position> positions;
    keyboard.beforeWait = [&] { positions.push_back(cursor()); };
    edit(24, 71, {"0123456789", "z", kHome, kEnter});
    // The tenth character fills the last cell of the window. The cursor needs a cell after it, so
    // the window scrolls at once and not when the z is typed.
    EXPECT_EQ(positions[10], (Position{24, 1})) << "cursor after the tenth character";
    EXPECT_EQ(rowText(23, 71, 10), "0123456789");
    EXPECT_EQ(rowText(24, 1, 2), "z ");
    EXPECT_EQ(positions.back(), (Position{23, 71}));
}

TEST_F(LineEditorOnScreen, PendingWrapAfterThePromptStartsTheLineOnTheNextRow) {
    screen.moveCursor(10, 1);
    // 80 characters fill row 10, and the move to the next row is still pending when the editor
    // starts. It has to take row 11, column 1 as the start, or Home would lead back to the
    // prompt's row.
    screen.putText(std::string(80, 'p'));
    for (const Key& key : keysOf({"ab", kHome, kEnter})) keyboard.typeLater(key);
    LineEditor editor(screen, keyboard, tunes);
    EXPECT_EQ(editor.edit(), "ab");
    EXPECT_EQ(rowText(11, 1, 3), "ab ");
    EXPECT_EQ(cursor(), (Position{11, 1}));
}

TEST_F(LineEditorOnScreen, CursorShownWhileWaitingAndHiddenAfter) {
    std::vector<std::pair<bool, CursorShape>> seen;
    // Four waits, for a, Ins, b and Enter. The half block appears at the third, the first one
    // after Ins.
    keyboard.beforeWait = [&] { seen.emplace_back(screen.cursorVisible(), screen.cursorShape()); };
    edit(10, 1, {"a", kIns, "b", kEnter});
    EXPECT_EQ(seen, (std::vector<std::pair<bool, CursorShape>>{{true, CursorShape::Underline},
                                                               {true, CursorShape::Underline},
                                                               {true, CursorShape::HalfBlock},
                                                               {true, CursorShape::HalfBlock}}));
    EXPECT_FALSE(screen.cursorVisible());
}

TEST_F(LineEditorOnScreen, CtrlTSwitchesTheKeyLine) {
    std::vector<bool> shown;
    keyboard.beforeWait = [&] { shown.push_back(screen.keyLineShown()); };
    edit(10, 1, {ctrl('T'), ctrl('T'), ctrl('T'), kEnter});
    // Off before the first Ctrl-T, then changed by each one, so it is on when Enter is awaited.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
    // Looks at the cells of row 25 as well, so the key line must be drawn and not merely noted as
    // shown.
    EXPECT_EQ(screen.cell(25, 1).glyph, '1');
    EXPECT_EQ(screen.cell(25, 73).glyph, '1');
    // Drawing on row 25 must bring the cursor back to the line.
    EXPECT_EQ(cursor(), (Position{10, 1}));
}

// ---- Ends other than Enter ----

TEST_F(LineEditorOnScreen, CtrlCIsAUserBreakWithTheCursorAfterTheLine) {
    try {
        // Home puts the cursor on the a before Ctrl-C, so ending after the line shows that the
        // break moved it: column 44 + 3 = 47.
        edit(12, 44, {"abc", kHome, ctrl('C')});
        // Reached only if edit() returns; without it a missing break would let the test pass.
        FAIL() << "no user break";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Break);
        EXPECT_EQ(end.code(), 0x800D);
    }
    EXPECT_EQ(cursor(), (Position{12, 47}));
    EXPECT_EQ(rowText(12, 44, 4), "abc ");
}

TEST_F(LineEditorOnScreen, InputRunningOutIsErrorSixtyTwo) {
    try {
        // No Enter in the script, so the keyboard has nothing left at the third wait.
        edit(10, 1, {"ab"});
        FAIL() << "no error";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
        EXPECT_EQ(end.code(), 62);
    }
    EXPECT_EQ(rowText(10, 1, 2), "ab");
}

TEST_F(LineEditorOnScreen, RedirectedInputEndingInsideABatchShowsTheBatchThenErrorSixtyTwo) {
    keyboard.endsWithEndOfInput(true);
    // Four characters are less than a batch of 16, so the input ends while the batch is being
    // gathered. They must be written before the error is raised.
    keyboard.typeAhead("name");
    LineEditor editor(screen, keyboard, tunes);
    try {
        editor.edit();
        FAIL() << "no error";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code(), 62);
    }
    // Nothing moved the cursor on this new screen, so the line starts at row 1, column 1.
    EXPECT_EQ(rowText(1, 1, 4), "name");
}

TEST_F(LineEditorOnScreen, RedirectedInputLineEndedByCarriageReturn) {
    keyboard.endsWithEndOfInput(true);
    // A carriage return in the stream acts as Enter and ends the batch before it.
    keyboard.typeAhead("first\rsecond\r");
    LineEditor editor(screen, keyboard, tunes);
    EXPECT_EQ(editor.edit(), "first");
    // A second editor on the same keyboard goes on where the first stopped, so the first must take
    // nothing beyond its carriage return.
    LineEditor next(screen, keyboard, tunes);
    EXPECT_EQ(next.edit(), "second");
}

}  // namespace
}  // namespace morvane

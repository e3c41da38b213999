/*
 * Drives PromptedInput on an in-memory screen with scripted keys, then compares the answer, the
 * screen rows and the cursor. The readAnswer tests follow one loop: the prompt is printed, a line
 * is edited until Enter, the line is taken apart, and a refused line brings "Redo from start" and
 * the same question again. Rows matter as much as text here, because each line end shifts whatever
 * is printed next. The pollKey tests cover the other path, which takes one waiting key per call
 * and leaves the screen alone.
 */
#include "input/prompted_input.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "errors/program_end.hpp"
#include "screen/text_screen.hpp"
#include "support/console_log.hpp"
#include "support/key_strokes.hpp"
#include "support/scripted_keyboard.hpp"

namespace morvane {
namespace {

using namespace morvane::testing;

class PromptedInputTest : public ::testing::Test {
protected:
    // Queues the keys that the waits inside readAnswer will take. The call returns only after an
    // accepted line, so answers to repeated questions must be queued before it too.
    void typeLater(const KeyScript& script) {
        for (const Key& key : keysOf(script)) keyboard.typeLater(key);
    }

    // Rows and columns count from 1. Glyphs are narrowed to char so that cells compare directly
    // with string literals.
    std::string rowText(int row, int column, int count) const {
        std::string text;
        for (int c = column; c < column + count; ++c) {
            text.push_back(static_cast<char>(screen.cell(row, c).glyph));
        }
        return text;
    }
    std::string row(int r) const { return rowText(r, 1, TextScreen::kColumns); }
    // Fills up to the full screen width, so comparing with row() also proves that nothing else
    // stands on that row. A text longer than the row would be cut.
    static std::string padded(std::string text) {
        text.resize(TextScreen::kColumns, ' ');
        return text;
    }

    // Declaration order matters: tunes is built from log, and input from screen, keyboard and
    // tunes, so input has to come last.
    ConsoleLog log;
    LoggedTunes tunes{log};
    TextScreen screen;
    ScriptedKeyboard keyboard;
    PromptedInput input{screen, keyboard, tunes};
};

TEST_F(PromptedInputTest, QuestionMarkAndBlankFollowThePrompt) {
    screen.moveCursor(15, 10);
    typeLater({"  odd.prn  ", kEnter});
    EXPECT_EQ(input.readAnswer("Name for file to contain odd pages:", true), "odd.prn");
    // The prompt's 35 characters, "? " and the 11 typed ones make 48. The outer blanks stay on the
    // screen although the returned answer has lost them.
    EXPECT_EQ(rowText(15, 10, 48), "Name for file to contain odd pages:?   odd.prn  ");
    EXPECT_EQ(screen.cursorRow(), 16);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(PromptedInputTest, NoQuestionMarkWhenNotAsked) {
    screen.moveCursor(23, 26);
    typeLater({kEnter});
    EXPECT_EQ(input.readAnswer("Press To Continue", false), "");
    EXPECT_EQ(rowText(23, 26, 19), "Press To Continue  ");
    EXPECT_EQ(screen.cursorRow(), 24);
}

TEST_F(PromptedInputTest, PromptWrapsAtTheRightEdgeWithoutMovingToANewRowFirst) {
    screen.moveCursor(5, 75);
    typeLater({"x", kEnter});
    EXPECT_EQ(input.readAnswer("abcdefgh", true), "x");
    // Columns 75 to 80 hold six of the eight characters; "gh" goes on at column 1 of row 6, with
    // the question mark and the answer behind it.
    EXPECT_EQ(rowText(5, 75, 6), "abcdef");
    EXPECT_EQ(rowText(6, 1, 6), "gh? x ");
}

TEST_F(PromptedInputTest, LineWithACommaIsAskedAgainAfterRedoFromStart) {
    screen.moveCursor(12, 1);
    // A bare comma splits the line into two fields where one is wanted. Inside quotes it is part
    // of the text, and the quotes are taken off the result.
    typeLater({"A,B", kEnter, "\"A,B\"", kEnter});
    EXPECT_EQ(input.readAnswer("File", true), "A,B");
    EXPECT_EQ(row(12), padded("File? A,B"));
    // Enter moves from row 12 to 13, and a further line end comes before the message, which leaves
    // row 13 empty.
    EXPECT_EQ(row(13), padded(""));
    EXPECT_EQ(row(14), padded("Redo from start"));
    EXPECT_EQ(row(15), padded("File? \"A,B\""));
    EXPECT_EQ(screen.cursorRow(), 16);
}

TEST_F(PromptedInputTest, RedoIsAskedAgainAsOftenAsNeeded) {
    screen.moveCursor(1, 1);
    // Refused first for text behind a closing quote, then for a comma with nothing around it. Each
    // refused round takes three rows, so the messages land on rows 3 and 6 and the last question
    // on row 7.
    typeLater({"\"a\"b", kEnter, ",", kEnter, "ok", kEnter});
    EXPECT_EQ(input.readAnswer("Q", false), "ok");
    EXPECT_EQ(row(3), padded("Redo from start"));
    EXPECT_EQ(row(6), padded("Redo from start"));
    EXPECT_EQ(row(7), padded("Qok"));
}

// The line end after Enter starts from the row the cursor stood on, so with the cursor moved back
// to the answer's first row "Redo from start" lands right under the answer.
TEST_F(PromptedInputTest, LongAnswerWithCursorBackOnItsFirstRowGetsRedoRightUnderIt) {
    screen.moveCursor(15, 10);
    const std::string answer = "A," + std::string(38, 'b');  // 40 bytes from column 47
    // Home takes the cursor back to row 15 before Enter. The line is still read whole: its comma
    // causes the redo, whereas an empty line would have been accepted.
    typeLater({answer, kHome, kEnter, "ok", kEnter});
    EXPECT_EQ(input.readAnswer("Name for file to contain odd pages:", true), "ok");
    // Columns 47 to 80 give 34 cells, so the last 6 of the 40 bytes go to row 16.
    EXPECT_EQ(rowText(15, 47, 34), answer.substr(0, 34));
    EXPECT_EQ(row(16), padded(answer.substr(34))) << "the answer's second row is kept";
    EXPECT_EQ(row(17), padded("Redo from start"));
    EXPECT_EQ(rowText(18, 1, 40), "Name for file to contain odd pages:? ok ");
}

TEST_F(PromptedInputTest, LongAnswerWithCursorOnItsLastRowLeavesTheRowUnderItEmpty) {
    screen.moveCursor(15, 10);
    const std::string answer = "A," + std::string(38, 'b');
    typeLater({answer, kEnter, "ok", kEnter});
    EXPECT_EQ(input.readAnswer("Name for file to contain odd pages:", true), "ok");
    // Here the cursor stands on row 16 at Enter, so the line end leads to row 17 and the message
    // to row 18, one row lower than after Home.
    EXPECT_EQ(row(17), padded(""));
    EXPECT_EQ(row(18), padded("Redo from start"));
}

TEST_F(PromptedInputTest, RedoAtTheBottomScrollsTheWindow) {
    screen.moveCursor(24, 1);
    typeLater({"a,b", kEnter, "c", kEnter});
    EXPECT_EQ(input.readAnswer("Q", true), "c");
    // The window scrolls at row 24. Four line ends happen there: after the first answer, before
    // the message, after it, and after the second answer. That lifts the first question from row
    // 24 to row 20.
    EXPECT_EQ(row(20), padded("Q? a,b"));
    EXPECT_EQ(row(22), padded("Redo from start"));
    EXPECT_EQ(row(23), padded("Q? c"));
    EXPECT_EQ(row(24), padded(""));
}

TEST_F(PromptedInputTest, ErrorWhileTakingTheAnswerApartIsShownAndTheQuestionAskedAgain) {
    int calls = 0;
    PromptedInput failingOnce{screen, keyboard, tunes, [&](std::string_view line) {
                                  // Only the first call fails; later ones go to the real
                                  // takeAnswerApart, so the second answer can end the loop.
                                  if (++calls == 1) raiseError(14);
                                  return takeAnswerApart(line);
                              }};
    screen.moveCursor(5, 1);
    typeLater({"first", kEnter, "second", kEnter});
    EXPECT_EQ(failingOnce.readAnswer("Q", true), "second");
    EXPECT_EQ(row(5), padded("Q? first"));
    EXPECT_EQ(row(6), padded(""));
    EXPECT_EQ(row(7), padded("Out of string space"));
    // The error text takes the row where the redo message would otherwise stand, and the redo
    // message follows directly under it.
    EXPECT_EQ(row(8), padded("Redo from start"));
    EXPECT_EQ(row(9), padded("Q? second"));
}

TEST_F(PromptedInputTest, RunningOutOfMemoryWhileTakingTheAnswerApartIsOutOfStringSpace) {
    int calls = 0;
    PromptedInput failingOnce{screen, keyboard, tunes, [&](std::string_view line) {
                                  // A C++ allocation failure must show the same text as error 14
                                  // and lead to the same retry, not escape from readAnswer.
                                  if (++calls == 1) throw std::bad_alloc();
                                  return takeAnswerApart(line);
                              }};
    screen.moveCursor(5, 1);
    typeLater({"first", kEnter, "second", kEnter});
    EXPECT_EQ(failingOnce.readAnswer("Q", true), "second");
    EXPECT_EQ(row(7), padded("Out of string space"));
}

TEST_F(PromptedInputTest, FatalFailureWhileTakingTheAnswerApartStillEndsTheProgram) {
    // Unlike error 14, this code must pass through readAnswer as a ProgramEnd, with no retry.
    PromptedInput failing{screen, keyboard, tunes,
                          [](std::string_view) -> AnswerVerdict { raiseError(0x9A00); }};
    typeLater({"x", kEnter});
    try {
        failing.readAnswer("Q", true);
        FAIL() << "the program did not end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code(), 0x9A00);
    }
}

TEST_F(PromptedInputTest, CtrlCAfterAbcIsAUserBreakWithTheCursorAfterAbc) {
    screen.moveCursor(12, 1);
    typeLater({"abc", kLeft, kLeft, ctrl('C')});
    try {
        input.readAnswer("Filename to process: (include drive path)", true);
        FAIL() << "no user break";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Break);
    }
    EXPECT_EQ(rowText(12, 1, 47), "Filename to process: (include drive path)? abc ");
    EXPECT_EQ(screen.cursorRow(), 12);
    // The prompt's 41 characters and "? " put "abc" in columns 44 to 46. Two Lefts move the cursor
    // back to column 45, and the break sets it behind the whole text, at 47.
    EXPECT_EQ(screen.cursorColumn(), 47);
}

TEST_F(PromptedInputTest, RedirectedInputRunningOutIsErrorSixtyTwo) {
    keyboard.endsWithEndOfInput(true);
    // No Enter follows, so the input ends in the middle of a line. The unfinished "abc" is not
    // taken as an answer.
    keyboard.typeAhead("abc");
    try {
        input.readAnswer("Q", true);
        FAIL() << "no error";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
        EXPECT_EQ(end.code(), 62);
    }
}

// ---- pollKey ----

TEST_F(PromptedInputTest, PollKeyWithNothingWaitingReturnsEmptyAtOnce) {
    EXPECT_EQ(input.pollKey(), "");
    // A count of zero shows that the poll did not block waiting for a key.
    EXPECT_EQ(keyboard.waits, 0);
}

TEST_F(PromptedInputTest, PollKeyReturnsTwoWaitingKeysOnePerCallThenEmpty) {
    screen.moveCursor(7, 9);
    keyboard.typeAhead(Key{'q', 0});
    keyboard.typeAhead(extendedKey(scan::kF1));
    EXPECT_EQ(input.pollKey(), "q");
    // An extended key comes back as two bytes, a zero and the scan code. The string is built from
    // a list because a plain literal would stop at the zero.
    EXPECT_EQ(input.pollKey(), std::string({'\0', static_cast<char>(scan::kF1)}));
    EXPECT_EQ(input.pollKey(), "");
    EXPECT_EQ(keyboard.waits, 0);
    EXPECT_EQ(screen.cursorRow(), 7) << "keys are not shown";
    EXPECT_EQ(screen.cursorColumn(), 9);
    EXPECT_EQ(rowText(7, 9, 2), "  ");
}

TEST_F(PromptedInputTest, PollKeyDropsAKeyTheKeyboardCannotNameAndTakesTheNext) {
    keyboard.typeAhead(extendedKey(scan::kUnknown));
    keyboard.typeAhead(Key{3, 0});
    // Ctrl-C is handed over as the character 3, whereas readAnswer turns it into a user break.
    EXPECT_EQ(input.pollKey(), "\x03");
    keyboard.typeAhead(extendedKey(scan::kUnknown));
    // With nothing behind the dropped key, the result is the same as for no key at all.
    EXPECT_EQ(input.pollKey(), "");
}

// A character the code page lacks is thrown away by the flush: only the editor beeps at it.
TEST_F(PromptedInputTest, PollKeyDropsARefusedCharacterAndTakesTheNext) {
    keyboard.typeAhead(extendedKey(scan::kRefusedCharacter));
    keyboard.typeAhead("q");
    EXPECT_EQ(input.pollKey(), "q");
    keyboard.typeAhead(extendedKey(scan::kRefusedCharacter));
    EXPECT_EQ(input.pollKey(), "");
}

TEST_F(PromptedInputTest, PollKeyAtTheEndOfRedirectedInputEndsTheProgramNormally) {
    keyboard.endsWithEndOfInput(true);
    keyboard.typeAhead("\r");
    // The last key is still delivered; the end shows at the next poll. It is a normal end there,
    // while readAnswer reports error 62.
    EXPECT_EQ(input.pollKey(), "\r");
    try {
        input.pollKey();
        FAIL() << "the program did not end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Normal);
    }
}

}  // namespace
}  // namespace morvane

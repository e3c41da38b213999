// Answering the program's questions at a real terminal: NONE, lines that are asked again, and
// keys typed ahead of the questions.
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "e2e/morvane_run.hpp"

namespace morvane::e2e {
namespace {

struct DocumentAnswer {
    const char* name;
    std::string typed;
    bool endsTheProgram;
};
// Test names show the case by its name, not as bytes.
void PrintTo(const DocumentAnswer& c, std::ostream* out) { *out << c.name; }

class DocumentNamedNone : public ::testing::TestWithParam<DocumentAnswer> {};

TEST_P(DocumentNamedNone, EndsAtOnceOnlyForTheWordItself) {
    const DocumentAnswer& c = GetParam();
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type(c.typed + "\r");
    if (!c.endsTheProgram) {
        ASSERT_TRUE(waitForPrompt(term, 15, 10, shown::oddPrompt)) << term.dump();
        return;
    }
    // No key is typed: the program must end by itself, with no report and no key-wait prompt.
    ASSERT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(showsRun(term, 1, 1, shown::requestHeading, 12, 0));
    EXPECT_EQ(term.text(12, 1, 43 + static_cast<int>(c.typed.size())),
              shown::documentPrompt + c.typed);
    for (int r = 13; r <= 25; ++r) EXPECT_TRUE(term.rowIsBlank(r)) << term.dump();
    EXPECT_EQ(term.cursorRow(), 13);
    EXPECT_EQ(term.cursorColumn(), 1);
    EXPECT_TRUE(term.files().empty()) << "a file was opened or created";
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Answers, DocumentNamedNone,
    ::testing::Values(DocumentAnswer{"upper_case", "NONE", true},
                      DocumentAnswer{"lower_case", "none", true},
                      DocumentAnswer{"mixed_case", "NoNe", true},
                      DocumentAnswer{"blanks_around", "  nOnE  ", true},
                      DocumentAnswer{"between_quotes", "\"None\"", true},
                      DocumentAnswer{"blanks_and_quotes_around", "  \"none\"  ", true},
                      DocumentAnswer{"blanks_inside_quotes", "\" NONE \"", false},
                      DocumentAnswer{"with_a_full_stop", "NONE.", false},
                      DocumentAnswer{"with_a_digit", "none1", false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

struct RejectedLine {
    const char* name;
    std::string keys;    // typed at the document prompt, Enter included
    std::string answer;  // the answer as it stays on the screen, from row 12, column 44
    int redoRow;         // where "Redo from start" lands; the question follows on the next row
    int untouchedRow;    // the row left empty between the answer and Redo, if there is one
};
// Test names show the case by its name, not as bytes.
void PrintTo(const RejectedLine& c, std::ostream* out) { *out << c.name; }

class RedoFromStart : public ::testing::TestWithParam<RejectedLine> {};

// The document prompt's answer starts at column 44, so 37 characters fill row 12.
const std::string longAnswer = std::string(30, 'a') + "," + std::string(19, 'b');

TEST_P(RedoFromStart, StandsBelowTheAnswerAndTheQuestionIsAskedAgain) {
    const RejectedLine& c = GetParam();
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type(c.keys);
    ASSERT_TRUE(waitForPrompt(term, c.redoRow + 1, 1, shown::documentPrompt)) << term.dump();
    EXPECT_TRUE(showsRun(term, c.redoRow, 1, shown::redo, 14, 0)) << term.dump();
    EXPECT_EQ(term.text(c.redoRow, 16, 65), std::string(65, ' '));
    // The rows of the answer are left as typed, a long one wrapped onto row 13.
    const std::size_t onRow12 = std::min<std::size_t>(c.answer.size(), 37);
    EXPECT_EQ(term.text(12, 44, static_cast<int>(onRow12)), c.answer.substr(0, onRow12));
    if (c.answer.size() > onRow12) {
        const int onRow13 = static_cast<int>(c.answer.size() - onRow12);
        EXPECT_EQ(term.text(13, 1, onRow13), c.answer.substr(onRow12)) << term.dump();
    }
    if (c.untouchedRow != 0) {
        EXPECT_TRUE(term.rowIsBlank(c.untouchedRow)) << "the row under the answer was written\n"
                                                     << term.dump();
    }

    // The question asked again takes a good answer.
    term.type("none\r");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, RedoFromStart,
    ::testing::Values(
        // Row 13 stays untouched, Redo on 14, the question on 15.
        RejectedLine{"comma_outside_quotes", "a,b\r", "a,b", 14, 13},
        RejectedLine{"text_after_the_closing_quote", "\"a,b\" c\r", "\"a,b\" c", 14, 13},
        // The answer runs onto row 13; Enter at its end: row 14 untouched, Redo on 15.
        RejectedLine{"long_answer_entered_at_its_end", longAnswer + "\r", longAnswer, 15, 14},
        // The cursor moved back to row 12: the line end lands on the answer's second row, so
        // Redo stands directly under the answer.
        RejectedLine{"long_answer_entered_from_its_first_row", longAnswer + "\x1b[H\r", longAnswer,
                     14, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RedoFromStart, AcceptsACommaBetweenQuotes) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("\"a,b\"\r");
    ASSERT_TRUE(waitForPrompt(term, 15, 10, shown::oddPrompt)) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(14));
}

struct TypedKeys {
    const char* name;
    std::string before;  // typed first, and shown, before the keys
    std::string keys;    // as the terminal sends them
    std::string shown;  // the answer on the screen afterwards
    int bells;
};
void PrintTo(const TypedKeys& c, std::ostream* out) { *out << c.name; }

class TypingAtTheTerminal : public ::testing::TestWithParam<TypedKeys> {};

TEST_P(TypingAtTheTerminal, ShowsTheLineAndRingsForWhatItRefuses) {
    const TypedKeys& c = GetParam();
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    if (!c.before.empty()) {
        term.type(c.before);
        ASSERT_TRUE(term.waitForText(12, 44, c.before)) << term.dump();
    }
    const int bellsBefore = term.bells();
    term.type(c.keys);
    ASSERT_TRUE(term.waitForText(12, 44, c.shown + "     ")) << term.dump();
    // End and a marker, typed once the line shows its answer (a lone Esc is told from the start
    // of a sequence by the quiet after it): the marker shows when every key has been handled.
    term.type("\x1b[F|");
    const std::string expected = c.shown + "|";
    ASSERT_TRUE(term.waitForText(12, 44, expected)) << term.dump();
    EXPECT_EQ(term.text(12, 44 + static_cast<int>(c.shown.size()) + 1, 5), "     ");
    EXPECT_EQ(term.bells() - bellsBefore, c.bells);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypingAtTheTerminal,
    ::testing::Values(
        // UTF-8 from the terminal becomes the code page 437 character and shows as itself.
        TypedKeys{"accented_letter", "", "caf\xC3\xA9", "caf\xC3\xA9", 0},
        TypedKeys{"character_missing_from_the_code_page", "", "a\xE2\x82\xAC" "b", "ab", 1},
        TypedKeys{"backspace_as_delete", "", "abc\x7F", "ab", 0},
        TypedKeys{"backspace_as_control_h", "", "abc\x08", "ab", 0},
        TypedKeys{"up_rings_and_changes_nothing", "", "ab\x1b[A", "ab", 1},
        TypedKeys{"ctrl_left_then_insert", "", "one two\x1b[1;5D\x1b[2~X", "one Xtwo", 0},
        TypedKeys{"home_in_the_application_form", "", "bc\x1bOHa", "ac", 0},
        TypedKeys{"esc_empties_the_line", "abc", "\x1b", "", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A thin underline while typing over, a block while inserting; a cursor move ends insert mode.
TEST(CursorShape, FollowsTheEditingMode) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    EXPECT_EQ(term.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    term.type("ab\x1b[2~");  // Ins
    ASSERT_TRUE(term.waitFor([&] {
        return term.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK && term.cursorVisible();
    })) << term.dump();
    term.type("\x1b[D");  // Left
    ASSERT_TRUE(term.waitFor([&] {
        return term.cursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE && term.cursorColumn() == 45;
    })) << term.dump();
}

// Ctrl-T shows the function-key line on the bottom row; writing its last cell must not scroll
// the terminal. The end of the program blanks that row again.
TEST(KeyLine, ShowsOnTheBottomRowWithoutScrollingAndGoesAtTheEnd) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("\x14");
    std::string keyLine;
    for (int key = 1; key <= 10; ++key) {
        std::string number = std::to_string(key);
        keyLine += number + std::string(8 - number.size(), ' ');
    }
    ASSERT_TRUE(term.waitFor([&] { return term.rowText(25) == keyLine; })) << term.dump();
    EXPECT_TRUE(showsRun(term, 1, 1, shown::requestHeading, 12, 0)) << "the screen scrolled\n"
                                                                    << term.dump();
    EXPECT_TRUE(showsRun(term, 12, 1, shown::documentPrompt, 14, 0)) << term.dump();
    EXPECT_EQ(term.cursorRow(), 12);
    EXPECT_EQ(term.cursorColumn(), 44);

    term.type("\x14");
    ASSERT_TRUE(term.waitFor([&] { return term.rowIsBlank(25); })) << term.dump();
    term.type("\x14");
    ASSERT_TRUE(term.waitFor([&] { return term.rowText(25) == keyLine; })) << term.dump();
    term.type("none\r");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(25)) << term.dump();
    EXPECT_TRUE(showsRun(term, 1, 1, shown::requestHeading, 12, 0)) << term.dump();
    expectTerminalPutBack(term);
}

// Whatever is typed at the continue prompt is ignored, and keys typed after its Enter but before
// the second tune are discarded: none of them reaches the document-name question.
TEST(KeyFlush, DiscardsKeysTypedDuringTheTitleScreen) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    term.type("xyz");
    ASSERT_TRUE(term.waitForText(23, 51, "xyz")) << term.dump();
    term.type("\rjunk,");
    ASSERT_TRUE(waitForPrompt(term, 12, 1, shown::documentPrompt)) << term.dump();
    EXPECT_EQ(term.text(12, 44, 37), std::string(37, ' '));
    // Had any of those keys stayed, this answer would not be NONE and the program would go on.
    term.type("NONE\r");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_EQ(term.text(12, 44, 37), "NONE" + std::string(33, ' '));
    expectTerminalPutBack(term);
}

// The output names are upper-cased whole, directories and all: an answer under a lower-case
// directory names the upper-case one.
struct OutputDirectory {
    const char* name;
    bool upperCaseDirectoryExists;
};
void PrintTo(const OutputDirectory& c, std::ostream* out) { *out << c.name; }

class OutputUnderADirectory : public ::testing::TestWithParam<OutputDirectory> {};

TEST_P(OutputUnderADirectory, NamesTheUpperCaseDirectory) {
    const OutputDirectory& c = GetParam();
    Launch launch = morvane();
    launch.files["doc.prn"] = "one\ftwo\f";
    TerminalSession term(launch);
    std::filesystem::create_directory(term.directory() / "out");
    if (c.upperCaseDirectoryExists) std::filesystem::create_directory(term.directory() / "OUT");
    ASSERT_TRUE(answerQuestions(term, "doc.prn", "out/odd.prn", "out/even.prn")) << term.dump();
    if (c.upperCaseDirectoryExists) {
        ASSERT_EQ(finalStatus(term), 0) << term.dump();
        EXPECT_EQ(term.readFile("OUT/ODD.PRN"), "one\f");
        EXPECT_EQ(term.readFile("OUT/EVEN.PRN"), "two\f");
    } else {
        ASSERT_TRUE(term.waitFor([&] { return !rowsShowing(term, shown::keyWait).empty(); }))
            << term.dump();
        EXPECT_TRUE(showsReport(term, 19, "Path not found")) << term.dump();
        EXPECT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    }
    EXPECT_TRUE(std::filesystem::is_empty(term.directory() / "out"));
}

INSTANTIATE_TEST_SUITE_P(Directories, OutputUnderADirectory,
                         ::testing::Values(OutputDirectory{"only_lower_case", false},
                                           OutputDirectory{"upper_case_too", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace morvane::e2e

// clang-format on
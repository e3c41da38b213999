// What stays on the terminal below the last screen once the program has ended: the key line
// switched on at a question, and the request for a larger window, are gone; the report, the
// key-wait prompt and the cursor below them are as the end left them.
#include <gtest/gtest.h>

#include <string>

#include "e2e/morvane_run.hpp"

namespace morvane::e2e {
namespace {

constexpr std::string_view ctrlT = "\x14";

bool showsKeyLine(const TerminalSession& term, int row) {
    return term.text(row, 1, 1) == "1" && term.text(row, 9, 1) == "2" &&
           term.text(row, 73, 2) == "10";
}

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST(KeyLineAtTheEnd, IsGoneAfterAUserBreak) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type(ctrlT);
    ASSERT_TRUE(term.waitFor([&] { return showsKeyLine(term, 25); })) << term.dump();
    term.type("abc");
    term.type(keys::ctrlC);
    ASSERT_TRUE(term.waitForText(13, 1, shown::keyWait)) << term.dump();
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_TRUE(term.rowIsBlank(25)) << term.dump();
    EXPECT_EQ(term.rowText(12), padded(shown::documentPrompt + "abc" + shown::userBreak));
    EXPECT_EQ(term.rowText(13), padded(shown::keyWait));
    EXPECT_EQ(term.cursorRow(), 14) << term.dump();
    EXPECT_EQ(term.cursorColumn(), 1) << term.dump();
    expectTerminalPutBack(term);
}

TEST(KeyLineAtTheEnd, IsGoneAfterAnErrorReport) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type(ctrlT);
    ASSERT_TRUE(term.waitFor([&] { return showsKeyLine(term, 25); })) << term.dump();
    term.type("doc.txt\r");
    ASSERT_TRUE(waitForPrompt(term, 15, 10, shown::oddPrompt)) << term.dump();
    term.type("nodir/odd.txt\r");
    ASSERT_TRUE(waitForPrompt(term, 17, 9, shown::evenPrompt)) << term.dump();
    term.type("even.txt\r");
    ASSERT_TRUE(term.waitForText(21, 1, shown::keyWait)) << term.dump();
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_TRUE(term.rowIsBlank(25)) << term.dump();
    EXPECT_TRUE(showsReport(term, 19, "Path not found")) << term.dump();
    EXPECT_EQ(term.rowText(21), padded(shown::keyWait));
    EXPECT_EQ(term.cursorRow(), 22) << term.dump();
    expectTerminalPutBack(term);
}

// The document prompt asked again until it stands on row 24: the key-wait prompt then lands on
// the key line's row, and the line end after the key scrolls both up by one.
TEST(KeyLineAtTheEnd, IsGoneWhereTheReportMovedIt) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    for (int row = 15; row <= 24; row += 3) {
        term.type("a,b\r");
        ASSERT_TRUE(waitForPrompt(term, row, 1, shown::documentPrompt)) << term.dump();
    }
    term.type(ctrlT);
    ASSERT_TRUE(term.waitFor([&] { return showsKeyLine(term, 25); })) << term.dump();
    term.type(keys::ctrlC);
    ASSERT_TRUE(term.waitForText(25, 1, shown::keyWait)) << term.dump();
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_EQ(term.rowText(23), padded(shown::documentPrompt + shown::userBreak)) << term.dump();
    EXPECT_EQ(term.rowText(24), padded(shown::keyWait)) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(25)) << term.dump();
    EXPECT_EQ(term.cursorRow(), 25) << term.dump();
    EXPECT_EQ(term.cursorColumn(), 1) << term.dump();
    expectTerminalPutBack(term);
}

struct SmallWindowEnd {
    const char* name;
    std::string keys;  // at the document prompt
    bool waitsForAKey;
};
void PrintTo(const SmallWindowEnd& c, std::ostream* out) { *out << c.name; }

class SmallWindowAtTheEnd : public ::testing::TestWithParam<SmallWindowEnd> {};

TEST_P(SmallWindowAtTheEnd, KeepsNoRequestForALargerWindow) {
    const SmallWindowEnd& c = GetParam();
    Launch launch = morvane();
    launch.rows = 20;
    TerminalSession term(launch);
    ASSERT_TRUE(term.waitFor([&] { return !rowsShowing(term, "80 x 25").empty(); })) << term.dump();
    // The continue prompt stands below the window: Enter answers it unseen.
    term.type(keys::enter);
    ASSERT_TRUE(waitForPrompt(term, 12, 1, shown::documentPrompt)) << term.dump();
    term.type(c.keys);
    if (c.waitsForAKey) {
        ASSERT_TRUE(term.waitForText(13, 1, shown::keyWait)) << term.dump();
        ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    }
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(rowsShowing(term, "80 x 25").empty()) << term.dump();
    EXPECT_EQ(term.text(12, 1, 43), shown::documentPrompt) << term.dump();
    expectTerminalPutBack(term);
}

INSTANTIATE_TEST_SUITE_P(Ends, SmallWindowAtTheEnd,
                         ::testing::Values(SmallWindowEnd{"normal_end", "NONE\r", false},
                                           SmallWindowEnd{"user_break", "\x03", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Row 25 at every end is blanked in the colours current where the program ended, on the terminal
// as on the grid, whether or not it held anything: a row whose cells change only in colour is
// drawn all the same.
struct EndPlace {
    const char* name;
    enum class Way {
        BreakAtContinue,
        InputUsedUpAtContinue,
        BreakAtDocument,
        ErrorAtOpen,
        Farewell
    } way;
    int background;
};
void PrintTo(const EndPlace& c, std::ostream* out) { *out << c.name; }

class RowTwentyFiveAtTheEnd : public ::testing::TestWithParam<EndPlace> {};

TEST_P(RowTwentyFiveAtTheEnd, IsBlankInTheColoursWhereTheProgramEnded) {
    const EndPlace& c = GetParam();
    Launch launch = morvane();
    launch.files["doc.txt"] = "one\ftwo\f";
    if (c.way == EndPlace::Way::InputUsedUpAtContinue) launch.standardInputPipe = true;
    TerminalSession term(launch);
    switch (c.way) {
        case EndPlace::Way::BreakAtContinue:
            ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
            term.type(keys::ctrlC);
            break;
        case EndPlace::Way::InputUsedUpAtContinue:
            term.writeStandardInput("ab");
            term.closeStandardInput();
            break;
        case EndPlace::Way::BreakAtDocument:
            ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
            term.type(keys::ctrlC);
            break;
        case EndPlace::Way::ErrorAtOpen:
            ASSERT_TRUE(answerQuestions(term, "doc.txt", "nodir/odd.txt", "even.txt"))
                << term.dump();
            break;
        case EndPlace::Way::Farewell:
            ASSERT_TRUE(answerQuestions(term, "doc.txt", "odd.txt", "even.txt")) << term.dump();
            break;
    }
    if (c.way != EndPlace::Way::InputUsedUpAtContinue && c.way != EndPlace::Way::Farewell) {
        ASSERT_TRUE(term.waitFor([&] { return !rowsShowing(term, shown::keyWait).empty(); }))
            << term.dump();
        ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    }
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(25)) << term.dump();
    EXPECT_TRUE(rowsHaveBackground(term, 25, 25, c.background)) << term.dump();
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ends, RowTwentyFiveAtTheEnd,
    ::testing::Values(EndPlace{"break_at_the_continue_prompt", EndPlace::Way::BreakAtContinue, 7},
                      EndPlace{"input_used_up_at_the_continue_prompt", EndPlace::Way::InputUsedUpAtContinue, 7},
                      EndPlace{"break_at_the_document_prompt", EndPlace::Way::BreakAtDocument, 0},
                      EndPlace{"error_at_an_opening", EndPlace::Way::ErrorAtOpen, 0},
                      EndPlace{"farewell", EndPlace::Way::Farewell, 0}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
}  // namespace morvane::e2e

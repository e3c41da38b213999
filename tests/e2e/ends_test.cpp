// Every way the program ends, seen at the terminal: error reports, the key-wait prompt, the user
// break, redirected streams and signals from other processes.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>

#include "e2e/morvane_run.hpp"
#include "e2e/strace_faults.hpp"

namespace morvane::e2e {
namespace {

TEST(ErrorEnd, ReportsAnOddNameInAMissingDirectoryAndWaitsForOneKey) {
    TerminalSession term(morvane());
    ASSERT_TRUE(answerQuestions(term, "doc.txt", "nodir/odd.txt", "even.txt")) << term.dump();
    ASSERT_TRUE(term.waitForText(21, 1, shown::keyWait)) << term.dump();

    EXPECT_TRUE(term.rowIsBlank(18)) << term.dump();
    EXPECT_TRUE(showsReport(term, 19, "Path not found")) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(20)) << term.dump();
    EXPECT_EQ(term.rowText(21), shown::keyWait + std::string(80 - shown::keyWait.size(), ' '));
    EXPECT_FALSE(term.ended()) << "the program did not wait for a key";

    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_EQ(term.cursorRow(), 22) << term.dump();
    EXPECT_EQ(term.cursorColumn(), 1) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(22)) << "the key was shown\n" << term.dump();
    expectTerminalPutBack(term);
    // The document, opened before the failing open, was created empty; nothing else was made.
    EXPECT_EQ(term.files(), std::vector<std::string>{"doc.txt"});
    EXPECT_EQ(term.readFile("doc.txt"), "");
}

TEST(ErrorEnd, GoesIntoRedirectedStandardOutputAndWaitsForNoKey) {
    Launch launch = morvane();
    launch.standardOutputFile = "out.log";
    TerminalSession term(launch);
    ASSERT_TRUE(answerQuestions(term, "doc.txt", "nodir/odd.txt", "even.txt")) << term.dump();
    ASSERT_EQ(finalStatus(term), 0) << term.dump();

    const auto written = term.readFile("out.log");
    ASSERT_TRUE(written);
    static const std::regex report(
        "\r\nPath not found in module MORVANE  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(*written, report)) << "standard output held: " << *written;
    // The screen shows nothing of it, and no key-wait prompt.
    EXPECT_TRUE(rowsShowing(term, "Path not found").empty()) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::keyWait).empty()) << term.dump();
    expectTerminalPutBack(term);
}

struct RedirectedInput {
    const char* name;
    std::string bytes;
    bool fromPipe;
    bool reportsEndOfInput;  // otherwise the key flush reads the rest and the run ends quietly
};
// Test names show the case by its name, not as bytes.
void PrintTo(const RedirectedInput& c, std::ostream* out) { *out << c.name; }

class InputNotTheTerminal : public ::testing::TestWithParam<RedirectedInput> {};

TEST_P(InputNotTheTerminal, EndsWithoutAKeyWaitPrompt) {
    const RedirectedInput& c = GetParam();
    Launch launch = morvane();
    if (c.fromPipe) {
        launch.standardInputPipe = true;
    } else {
        launch.files["keys.in"] = c.bytes;
        launch.standardInputFile = "keys.in";
    }
    TerminalSession term(launch);
    if (c.fromPipe) {
        term.writeStandardInput(c.bytes);
        term.closeStandardInput();
    }
    // No key is typed at the terminal: the program must end by itself.
    ASSERT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::keyWait).empty()) << term.dump();
    const auto reports = rowsShowing(term, " in module MORVANE  at address ");
    if (c.reportsEndOfInput) {
        ASSERT_EQ(reports.size(), 1u) << term.dump();
        EXPECT_TRUE(showsReport(term, reports[0], "Input past end of file")) << term.dump();
    } else {
        EXPECT_TRUE(reports.empty()) << term.dump();
        EXPECT_TRUE(rowsShowing(term, shown::documentPrompt).empty()) << term.dump();
    }
    // The title screen stays above whatever the end left.
    EXPECT_EQ(term.text(6, 29, 21), "--==**( MORVANE )**==") << term.dump();
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, InputNotTheTerminal,
    ::testing::Values(RedirectedInput{"empty_file", "", false, true},
                      RedirectedInput{"file_without_enter", "abc", false, true},
                      RedirectedInput{"pipe_without_enter", "abc", true, true},
                      RedirectedInput{"file_flushed_after_enter", "\rdoc.txt\rodd\reven\r", false,
                                      false},
                      RedirectedInput{"pipe_flushed_after_enter", "\rNONE\r", true, false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

struct BreakAtQuestion {
    const char* name;
    int answersBefore;  // questions answered before the break: 0 is the continue prompt
    int row, column;    // where the typed text starts
    std::string typed;
};
void PrintTo(const BreakAtQuestion& c, std::ostream* out) { *out << c.name; }

class UserBreakAt : public ::testing::TestWithParam<BreakAtQuestion> {};

TEST_P(UserBreakAt, WritesBreakAfterTheTypedTextAndThePromptOnTheNextRow) {
    const BreakAtQuestion& c = GetParam();
    TerminalSession term(morvane());
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    const std::string answers[] = {"\r", "doc.prn\r", "odd.prn\r"};
    const int promptRows[] = {12, 15, 17};
    for (int i = 0; i < c.answersBefore; ++i) {
        term.type(answers[i]);
        ASSERT_TRUE(term.waitFor([&] {
            return term.cursorRow() == promptRows[i] && term.cursorVisible();
        })) << term.dump();
    }
    ASSERT_TRUE(term.waitForCursor(c.row, c.column)) << term.dump();
    term.type(c.typed);
    ASSERT_TRUE(term.waitForText(c.row, c.column, c.typed)) << term.dump();
    term.type(keys::ctrlC);
    ASSERT_TRUE(term.waitForText(c.row + 1, 1, shown::keyWait)) << term.dump();
    // The question, the typed text and "*Break*" directly after it, with no line end before it;
    // the prompt on the next row.
    const std::string* questions[] = {&shown::continuePrompt, &shown::documentPrompt,
                                      &shown::oddPrompt, &shown::evenPrompt};
    const std::string& question = *questions[c.answersBefore];
    int questionCells = 0;
    for (unsigned char byte : question) questionCells += (byte & 0xC0) != 0x80 ? 1 : 0;
    const std::string shownAnswer = question + c.typed + shown::userBreak;
    EXPECT_EQ(term.text(c.row, c.column - questionCells,
                        questionCells + static_cast<int>(c.typed.size() + shown::userBreak.size())),
              shownAnswer)
        << term.dump();
    EXPECT_FALSE(term.ended()) << "the program did not wait for a key";
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_EQ(term.cursorRow(), c.row + 2) << term.dump();
    // No later question is asked, and no file is opened before all three names are in.
    const std::string* later[] = {&shown::documentPrompt, &shown::oddPrompt, &shown::evenPrompt};
    for (int i = c.answersBefore; i < 3; ++i)
        EXPECT_TRUE(rowsShowing(term, *later[i]).empty()) << *later[i] << "\n" << term.dump();
    EXPECT_TRUE(term.files().empty());
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Questions, UserBreakAt,
                         ::testing::Values(BreakAtQuestion{"continue_prompt", 0, 23, 51, "xy"},
                                           BreakAtQuestion{"document_name", 1, 12, 44, "abc"},
                                           BreakAtQuestion{"odd_page_name", 2, 15, 47, "xy"},
                                           BreakAtQuestion{"even_page_name", 3, 17, 47, "xy"}),
                         [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(UserBreak, TypedDuringTheSecondTuneEndsTheProgramAtTheDocumentPrompt) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachContinuePrompt(term)) << term.dump();
    term.type(keys::enter);
    // The continue answer has been taken: the cursor is hidden in the frame sent before the
    // tune. The key flush came right before that, and the tune plays before the request screen
    // is drawn, so this Ctrl-C is typed after the flush.
    ASSERT_TRUE(term.waitFor([&] { return !term.cursorVisible(); })) << term.dump();
    term.type(keys::ctrlC);
    ASSERT_TRUE(term.waitForText(13, 1, shown::keyWait)) << term.dump();
    EXPECT_EQ(term.text(12, 1, 50), shown::documentPrompt + shown::userBreak);
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_TRUE(term.files().empty());
    expectTerminalPutBack(term);
}

// A document of many pages.
std::string largeDocument(int pages) {
    std::string document;
    document.reserve(static_cast<std::size_t>(pages) * 1000);
    for (int page = 1; page <= pages; ++page) {
        std::string line = "page " + std::to_string(page) + " ";
        while (document.size() % 1000 < 999) document += line[document.size() % line.size()];
        document += '\f';
    }
    return document;
}

// The program reads its document in large blocks and is quick about it; strace holds every read
// back a little, so that a split lasts long enough to be caught under way on any machine.
Launch slowReadingMorvane() {
    Launch launch = morvane();
    launch.wrapper = {kStrace, "-f",
                      "-o",    "/dev/null",
                      "-e",    "trace=pread64",
                      "-e",    "inject=pread64:delay_exit=50000"};
    return launch;
}

// The split has visibly started: the progress screen is up and a page break has been shown.
bool splitUnderWay(TerminalSession& term) {
    return term.waitFor([&] {
        return term.text(8, 25, 18) == "Please be patient." &&
               term.text(11, 25, 19) == "Now writing page # " && term.text(11, 44, 3) != "  1";
    });
}

// While the split runs: the names (the document's as typed, the output's upper-cased), the
// page count, and the file named on row 10 agreeing with it; from the second page break on both
// rows are light cyan.
TEST(ProgressScreen, NamesTheFileThatReceivesTheCurrentPage) {
    MORVANE_NEEDS_STRACE();
    Launch launch = slowReadingMorvane();
    launch.files["Big.prn"] = largeDocument(4000);
    TerminalSession term(launch);
    ASSERT_TRUE(answerQuestions(term, "Big.prn", "odd.prn", "even.prn")) << term.dump();
    ASSERT_TRUE(term.waitFor([&] {
        if (term.text(11, 25, 19) != "Now writing page # ") return false;
        const std::string number = term.text(11, 44, 6);
        const int breaks = std::atoi(number.c_str());
        if (breaks < 2) return false;
        // After k page breaks page k + 1 is being written: odd pages go to the odd-page file.
        const std::string name = breaks % 2 == 0 ? "ODD.PRN" : "EVEN.PRN";
        return term.text(10, 25, 12 + static_cast<int>(name.size()) + 1) ==
                   "Output to - " + name + " " &&
               showsRun(term, 10, 25, "Output to - " + name, 11, 0) &&
               showsRun(term, 11, 25, "Now writing page # ", 11, 0);
    })) << term.dump();
    EXPECT_TRUE(showsRun(term, 1, 5, "MORVANE v1.1", 12, 0));
    EXPECT_TRUE(showsRun(term, 7, 25, "Processing - Big.prn", 15, 0));
    EXPECT_TRUE(showsRun(term, 8, 25, "Please be patient.", 14, 0));
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
}

TEST(UserBreak, TypedDuringASplitDoesNothing) {
    MORVANE_NEEDS_STRACE();
    const std::string document = largeDocument(4000);
    Launch launch = slowReadingMorvane();
    launch.files["big.prn"] = document;
    TerminalSession term(launch);
    ASSERT_TRUE(answerQuestions(term, "big.prn", "odd.prn", "even.prn")) << term.dump();
    ASSERT_TRUE(splitUnderWay(term)) << term.dump();
    // The document name as typed, the output named upper-cased.
    EXPECT_EQ(term.text(7, 25, 20), "Processing - big.prn");
    EXPECT_EQ(term.text(10, 25, 12), "Output to - ");
    term.type(keys::ctrlC);
    ASSERT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(showsRun(term, 1, 10, "Thanks for using ", 12, 0)) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::userBreak).empty()) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::keyWait).empty()) << term.dump();
    const auto [odd, even] = splitOf(document);
    EXPECT_EQ(term.readFile("ODD.PRN"), odd);
    EXPECT_EQ(term.readFile("EVEN.PRN"), even);
    expectTerminalPutBack(term);
}

TEST(ErrorEnd, AFailingCloseDuringTheEndStepsGivesASecondReportAndOnePrompt) {
    MORVANE_NEEDS_STRACE();
    Launch launch = morvane();
    // The even-page open fails; the end steps then close the odd-page file, whose close gets
    // EIO from the system.
    launch.wrapper = {
        kStrace,         "-f", "-o",          "/dev/null", "-P",
        "{dir}/ODD.PRN", "-e", "trace=close", "-e",        "inject=close:error=EIO:when=1"};
    TerminalSession term(launch);
    ASSERT_TRUE(answerQuestions(term, "doc.prn", "odd.prn", "nodir/even.prn")) << term.dump();
    ASSERT_TRUE(term.waitFor([&] { return !rowsShowing(term, shown::keyWait).empty(); }))
        << term.dump();
    // From row 18: the first report on 19, the second on 21, the prompt once, on 23.
    EXPECT_TRUE(showsReport(term, 19, "Path not found")) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(20)) << term.dump();
    const auto second = reportAt(term, 21);
    EXPECT_TRUE(second.has_value()) << term.dump();
    EXPECT_TRUE(term.rowIsBlank(22)) << term.dump();
    EXPECT_EQ(rowsShowing(term, shown::keyWait), std::vector<int>{23}) << term.dump();
    ASSERT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0);
    EXPECT_EQ(rowsShowing(term, shown::keyWait), std::vector<int>{23}) << term.dump();
    expectTerminalPutBack(term);
}

struct EndingSignal {
    const char* name;
    int number;
};
// Test names show the case by its name, not as bytes.
void PrintTo(const EndingSignal& c, std::ostream* out) { *out << c.name; }

class SignalDuringASplit : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(SignalDuringASplit, LeavesThePagesCopiedSoFarAndPutsTheTerminalBack) {
    MORVANE_NEEDS_STRACE();
    const EndingSignal& c = GetParam();
    const std::string document = largeDocument(20000);
    Launch launch = slowReadingMorvane();
    launch.files["big.prn"] = document;
    TerminalSession term(launch);
    ASSERT_TRUE(answerQuestions(term, "big.prn", "odd.prn", "even.prn")) << term.dump();
    ASSERT_TRUE(splitUnderWay(term)) << term.dump();
    term.sendSignal(c.number);
    EXPECT_EQ(finalStatus(term), 128 + c.number) << term.dump();

    const auto odd = term.readFile("ODD.PRN");
    const auto even = term.readFile("EVEN.PRN");
    ASSERT_TRUE(odd && even);
    const std::size_t copied = odd->size() + even->size();
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, document.size()) << "the split ran to its end before the signal";
    // Together the outputs are exactly what splitting the first `copied` bytes gives: no byte
    // lost, none held back, none written twice, and nothing cut off the end.
    const auto [expectedOdd, expectedEven] = splitOf(std::string_view(document).substr(0, copied));
    EXPECT_TRUE(*odd == expectedOdd) << "the odd-page file is not the split's prefix";
    EXPECT_TRUE(*even == expectedEven) << "the even-page file is not the split's prefix";
    EXPECT_TRUE(rowsShowing(term, " in module MORVANE ").empty()) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::keyWait).empty()) << term.dump();
    expectTerminalPutBack(term);
}

// A closed terminal window: the system hangs the terminal up and sends SIGHUP. (strace would
// keep that signal from the program, so this is tried where no split needs slowing: at a
// question, while the program waits for keys from a terminal that is gone.)
TEST(HangUp, AtAQuestionEndsTheProgramAsTheSignalSays) {
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("abc");
    ASSERT_TRUE(term.waitForText(12, 44, "abc")) << term.dump();
    term.hangUp();
    EXPECT_EQ(finalStatus(term), 128 + SIGHUP);
    EXPECT_TRUE(term.files().empty()) << "a file was opened";
}

// At a question the program waits for a key: the signal ends that wait at once.
class SignalAtAQuestion : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(SignalAtAQuestion, EndsTheProgramAtOnceAndPutsTheTerminalBack) {
    const EndingSignal& c = GetParam();
    TerminalSession term(morvane());
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("abc");
    ASSERT_TRUE(term.waitForText(12, 44, "abc")) << term.dump();
    term.sendSignal(c.number);
    EXPECT_EQ(finalStatus(term), 128 + c.number) << term.dump();
    EXPECT_TRUE(rowsShowing(term, shown::keyWait).empty()) << term.dump();
    EXPECT_TRUE(term.files().empty()) << "a file was opened";
    expectTerminalPutBack(term);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAQuestion,
                         ::testing::Values(EndingSignal{"user_2", SIGUSR2},
                                           EndingSignal{"profiling_timer", SIGPROF},
                                           EndingSignal{"abort_sent", SIGABRT}),
                         [](const auto& p) { return std::string(p.param.name); });

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringASplit,
    ::testing::Values(EndingSignal{"terminate", SIGTERM}, EndingSignal{"hang_up", SIGHUP},
                      EndingSignal{"interrupt", SIGINT}, EndingSignal{"quit", SIGQUIT},
                      EndingSignal{"user_1", SIGUSR1}, EndingSignal{"alarm", SIGALRM},
                      // sent with kill, not a fault of the program's own
                      EndingSignal{"bus_error_sent", SIGBUS}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
}  // namespace morvane::e2e

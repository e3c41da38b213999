// The progress screen and its rows reach the terminal while the document is slow to read: strace
// holds a read of the document back for seconds, and what the program drew before it must be on
// the terminal long before that read returns.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/morvane_run.hpp"
#include "e2e/strace_faults.hpp"

namespace morvane::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kWithinASecond{1000};
// Far longer than the wait above, so that nothing shown within it can have come after the read.
constexpr const char* kHeldBack = "4000000";  // microseconds

// Pages of 1000 bytes, so that the first 256 KiB read holds 262 page breaks.
std::string pagesOf1000(int pages) {
    std::string document;
    for (int page = 0; page < pages; ++page) document += std::string(999, 'p') + "\f";
    return document;
}

Launch withDocumentReadHeldBack(int nthRead) {
    Launch launch = morvane();
    launch.files["doc.prn"] = pagesOf1000(600);
    launch.wrapper = straceWrapper({"-P", "{dir}/doc.prn", "-e", "trace=pread64,read", "-e",
                                    "inject=pread64,read:delay_enter=" + std::string(kHeldBack) +
                                        ":when=" + std::to_string(nthRead)});
    return launch;
}

bool showsProgressScreen(const TerminalSession& term) {
    return term.text(7, 25, 20) == "Processing - doc.prn" &&
           term.text(8, 25, 18) == "Please be patient." &&
           term.text(10, 25, 19) == "Output to - ODD.PRN" &&
           term.text(11, 25, 22) == "Now writing page #  1 ";
}

TEST(ProgressScreen, IsShownBeforeTheFirstReadOfTheDocumentReturns) {
    MORVANE_NEEDS_STRACE();
    TerminalSession term(withDocumentReadHeldBack(1));
    ASSERT_TRUE(answerQuestions(term, "doc.prn", "odd.prn", "even.prn")) << term.dump();
    EXPECT_TRUE(term.waitFor([&] { return showsProgressScreen(term); }, kWithinASecond))
        << term.dump();
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_TRUE(term.readFile("ODD.PRN").has_value());
}

// The page breaks of the first block are shown while the second read is held back, although the
// first block took less time than the frames' rate limit: the held frame goes out on its own.
TEST(ProgressScreen, ShowsTheFirstBlocksPageBreaksWhileTheNextReadIsHeldBack) {
    MORVANE_NEEDS_STRACE();
    TerminalSession term(withDocumentReadHeldBack(2));
    ASSERT_TRUE(answerQuestions(term, "doc.prn", "odd.prn", "even.prn")) << term.dump();
    ASSERT_TRUE(term.waitFor([&] { return term.text(8, 25, 18) == "Please be patient."; }))
        << term.dump();
    EXPECT_TRUE(term.waitFor([&] { return term.text(11, 25, 24) == "Now writing page #  262 "; },
                             kWithinASecond))
        << term.dump();
    EXPECT_EQ(term.text(10, 25, 19), "Output to - ODD.PRN");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
}

}  // namespace
}  // namespace morvane::e2e

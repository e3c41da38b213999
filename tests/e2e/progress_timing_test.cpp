// The progress screen and its rows reach the terminal while the document is slow to read: strace
// holds a read of the document back for seconds, and what the program drew before it must be on
// the terminal long before that read returns.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/morvane_run.hpp"
#include "e2e/strace_faults.hpp"
#include "split/split_buffers.hpp"

namespace morvane::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kWithinASecond{1000};
// Far longer than the wait above, so that nothing shown within it can have come after the read.
constexpr const char* kHeldBack = "4000000";  // microseconds

// Pages of 1000 bytes: the first read, one block of the document, holds this many page breaks.
constexpr std::size_t kPageBytes = 1000;
constexpr std::size_t kFirstBlockBreaks = SplitBuffers::kBlockSize / kPageBytes;

std::string pagesOf1000(std::size_t pages) {
    std::string document;
    for (std::size_t page = 0; page < pages; ++page)
        document += std::string(kPageBytes - 1, 'p') + "\f";
    return document;
}

Launch withDocumentReadHeldBack(int nthRead) {
    Launch launch = morvane();
    // More than two blocks: the second read still finds pages.
    launch.files["doc.prn"] = pagesOf1000(2 * kFirstBlockBreaks + 76);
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
    const std::string counted = "Now writing page #  " + std::to_string(kFirstBlockBreaks) + " ";
    EXPECT_TRUE(
        term.waitFor([&] { return term.text(11, 25, static_cast<int>(counted.size())) == counted; },
                     kWithinASecond))
        << term.dump();
    // Each page break hands the next page to the other output.
    const std::string output =
        kFirstBlockBreaks % 2 == 0 ? "Output to - ODD.PRN" : "Output to - EVEN.PRN";
    EXPECT_EQ(term.text(10, 25, static_cast<int>(output.size())), output);
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
}

}  // namespace
}  // namespace morvane::e2e

// A long run of `morvane --print` through a private cupsd, played as a person plays it in a
// terminal: batches of sheets, each with its fronts, the stack put back and its backs; a spoiled
// sheet printed again with those after it; and the backs held on the server while the stack is
// turned. The queue is raw, so the stand-in printer gets the PostScript as it was split and each
// page's text can be read from the bytes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

// The question to put the stack back, and not the one about the sheets.
constexpr std::string_view kPutBack = "Press Enter to print";

// A PostScript document whose page n shows "(Page n)".
std::string numberedPostScript(int pages) {
    std::string text = "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n";
    for (int page = 1; page <= pages; ++page)
        text += "%%Page: " + std::to_string(page) + " " + std::to_string(page) +
                "\n/Courier findfont 40 scalefont setfont 100 400 moveto (Page " +
                std::to_string(page) + ") show showpage\n";
    return text + "%%EOF\n";
}

// The page numbers a job's PostScript shows, in order.
std::vector<int> pagesIn(const std::string& job) {
    static const std::regex shown(R"(\(Page (\d+)\))");
    std::vector<int> pages;
    for (auto at = std::sregex_iterator(job.begin(), job.end(), shown);
         at != std::sregex_iterator(); ++at)
        pages.push_back(std::stoi((*at)[1].str()));
    return pages;
}

std::size_t occurrences(const std::string& text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

class LongRuns : public ::testing::Test {
protected:
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    }

    Launch printing(std::vector<std::string> options, int pages) {
        std::vector<std::string> arguments = {"--print", "-d", "q", "--face-down"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("doc");
        return printingThrough(cups, home, arguments, numberedPostScript(pages));
    }

    // Waits until the words have been shown `count` times in all, then types the keys.
    static ::testing::AssertionResult answerThe(TerminalSession& term, std::string_view words,
                                                std::size_t count, std::string_view keys) {
        if (!term.waitFor([&] { return occurrences(term.transcript(), words) >= count; }))
            return ::testing::AssertionFailure()
                   << "\"" << words << "\" never shown " << count << " times:\n"
                   << term.transcript();
        term.type(keys);
        return ::testing::AssertionSuccess();
    }

    std::vector<std::vector<int>> pagesAtThePrinter() const {
        std::vector<std::vector<int>> pages;
        for (const std::string& job : printer.jobs()) pages.push_back(pagesIn(job));
        return pages;
    }

    std::string jobState(const std::string& job) const {
        return testing::attributeOf(cups.jobAttributes(job), "job-state");
    }

    StandInPrinter printer;
    PrivateCups cups;
    TempDir home;
};

// Twenty pages in batches of three sheets: four batches, each its fronts, the question, its backs
// and the sheets question, the printer getting the pages batch by batch.
TEST_F(LongRuns, BatchesGoFrontsThenBacksOneAfterTheOther) {
    TerminalSession term(printing({"--batch=3"}, 20));
    for (std::size_t batch = 1; batch <= 4; ++batch) {
        ASSERT_TRUE(answerThe(term, kPutBack, batch, "\r"));
        ASSERT_NE(term.transcript().find("Batch " + std::to_string(batch) + " of 4"),
                  std::string::npos)
            << term.transcript();
        ASSERT_TRUE(answerThe(term, kSheetsQuestion, batch, "\r"));
    }
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(8)) << term.transcript();
    EXPECT_EQ(pagesAtThePrinter(), (std::vector<std::vector<int>>{{1, 3, 5},
                                                                  {2, 4, 6},
                                                                  {7, 9, 11},
                                                                  {8, 10, 12},
                                                                  {13, 15, 17},
                                                                  {14, 16, 18},
                                                                  {19},
                                                                  {20}}));
}

// Sheet 4 of 9 named as the first spoiled one: sheets 4 to 9 are printed again, fronts and backs,
// after a question that names them, and asked about again.
TEST_F(LongRuns, ASpoiledSheetGoesThroughAgainWithThoseAfterIt) {
    TerminalSession term(printing({}, 18));
    ASSERT_TRUE(answerThe(term, kPutBack, 1, "\r"));
    ASSERT_TRUE(answerThe(term, kSheetsQuestion, 1, "12\r"));
    // A sheet outside the run is asked again, and nothing is printed for it.
    ASSERT_TRUE(answerThe(term, "Answer with Enter, a sheet from 1 to 9", 1, "4\r"));
    ASSERT_TRUE(answerThe(term, "Again sheets 4 to 9", 1, ""));
    ASSERT_TRUE(answerThe(term, kPutBack, 2, "\r"));
    ASSERT_TRUE(answerThe(term, kSheetsQuestion, 2, "\r"));
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(4)) << term.transcript();
    EXPECT_EQ(pagesAtThePrinter(), (std::vector<std::vector<int>>{{1, 3, 5, 7, 9, 11, 13, 15, 17},
                                                                  {2, 4, 6, 8, 10, 12, 14, 16, 18},
                                                                  {7, 9, 11, 13, 15, 17},
                                                                  {8, 10, 12, 14, 16, 18}}));
}

// A document from standard input is read again for the sheets printed again, whether it is a file
// or a pipe that can be read only once.
TEST_F(LongRuns, StandardInputIsReadAgainForASpoiledSheet) {
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file");
        const std::size_t before = printer.jobs().size();
        Launch launch = printing({}, 6);
        launch.arguments.back() = "-";
        if (pipe) {
            std::string line = "cat doc | exec '" + launch.program + "'";
            for (const std::string& argument : launch.arguments) line += " '" + argument + "'";
            launch.arguments = {"-c", line};
            launch.program = "/bin/sh";
        } else {
            launch.standardInputFile = "doc";
        }
        TerminalSession term(launch);
        ASSERT_TRUE(answerThe(term, kPutBack, 1, "\r"));
        ASSERT_TRUE(answerThe(term, kSheetsQuestion, 1, "2\r"));
        ASSERT_TRUE(answerThe(term, kPutBack, 2, "\r"));
        ASSERT_TRUE(answerThe(term, kSheetsQuestion, 2, "\r"));
        const auto status = term.waitForExit();
        EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
        ASSERT_TRUE(printer.waitForJobs(before + 4)) << term.transcript();
        const auto pages = pagesAtThePrinter();
        EXPECT_EQ(std::vector(pages.begin() + static_cast<std::ptrdiff_t>(before), pages.end()),
                  (std::vector<std::vector<int>>{{1, 3, 5}, {2, 4, 6}, {3, 5}, {4, 6}}));
    }
}

// While the question waits, the backs' job is on the server, held; Enter lets it print, q cancels
// it before it prints anything.
TEST_F(LongRuns, TheHeldBacksGoAtEnter) {
    TerminalSession term(printing({}, 4));
    ASSERT_TRUE(answerThe(term, kPutBack, 1, ""));
    EXPECT_EQ(jobState("q-2"), "pending-held") << term.transcript();
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term));
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2)) << term.transcript();
    EXPECT_EQ(pagesAtThePrinter(), (std::vector<std::vector<int>>{{1, 3}, {2, 4}}));
    EXPECT_EQ(jobState("q-2"), "completed");
}

TEST_F(LongRuns, TheHeldBacksAreCancelledAtQ) {
    TerminalSession term(printing({}, 4));
    ASSERT_TRUE(answerThe(term, kPutBack, 1, ""));
    EXPECT_EQ(jobState("q-2"), "pending-held") << term.transcript();
    term.type("q\r");
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_TRUE(testing::waitUntil([&] { return jobState("q-2") == "canceled"; }))
        << term.transcript();
    EXPECT_NE(term.transcript().find("job 2 (even pages) cancelled before it printed anything"),
              std::string::npos)
        << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(pagesAtThePrinter(), (std::vector<std::vector<int>>{{1, 3}}));
}

}  // namespace
}  // namespace morvane::e2e

// -o NAME=VALUE as a person gives it to `morvane --print`, against a cupsd of the test's own with
// a raw queue to a stand-in printer: the dry run shows it among the jobs' attributes, both jobs
// carry it, and the options that would part the backs from their fronts are refused before
// anything is sent, naming the option of morvane's that does their work.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;

constexpr std::string_view kQuestion = "or q and Enter to stop: ";

std::string numberedPages(int count) {
    std::string bytes;
    for (int page = 1; page <= count; ++page)
        bytes += "This is page " + std::to_string(page) + " of the document.\f";
    return bytes;
}

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class JobOptions : public ::testing::Test {
protected:
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        ASSERT_NE(printer.port(), 0);
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    }

    StandInPrinter printer;
    PrivateCups cups;
    testing::TempDir home;
};

// The line of the plan that says how the jobs go holds the option as given, after the
// attributes morvane pins.
TEST_F(JobOptions, ADryRunShowsThemAmongTheJobsAttributes) {
    TerminalSession term(
        printingThrough(cups, home, {"--print", "--dry-run", "-d", "q", "-o", "media=A5", "doc"},
                        numberedPages(4)));
    const auto status = term.waitForExit();
    ASSERT_TRUE(exitedWith(status, 0)) << term.transcript();
    const std::string& shown = term.transcript();
    const std::size_t jobs = shown.find("  each as ");
    ASSERT_NE(jobs, std::string::npos) << shown;
    const std::string line = shown.substr(jobs, shown.find('\n', jobs) - jobs);
    EXPECT_NE(line.find(" media=A5"), std::string::npos) << line;
    EXPECT_NE(line.find("sides=one-sided"), std::string::npos) << line;
    EXPECT_TRUE(cups.queuedJobs("q").empty());
    EXPECT_EQ(printer.connections(), 0u);
}

// Both halves' jobs reach cupsd with the option, the backs as much as the fronts.
TEST_F(JobOptions, BothJobsCarryThem) {
    TerminalSession term(printingThrough(
        cups, home, {"--print", "-d", "q", "-o", "media=A5", "doc"}, numberedPages(4)));
    ASSERT_TRUE(term.waitFor([&] {
        return term.transcript().find(kQuestion) != std::string::npos;
    })) << term.transcript();
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term));
    ASSERT_TRUE(exitedWith(term.waitForExit(), 0)) << term.transcript();
    const std::vector<PrivateCups::Job> jobs = cups.queuedJobs("q");
    ASSERT_EQ(jobs.size(), 2u) << term.transcript();
    for (const PrivateCups::Job& job : jobs) {
        const std::string media = testing::attributeOf(cups.jobAttributes(job.id), "media");
        EXPECT_NE(lowered(media).find("a5"), std::string::npos) << job.id << ": " << media;
    }
}

// Refused as a misuse, before the service is asked anything: the line names what to give
// instead, and no job is queued.
TEST_F(JobOptions, ThoseThatWouldPartTheBacksFromTheirFrontsAreRefused) {
    struct Case {
        std::string option;
        std::string instead;
    };
    for (const Case& c : {
             Case{"sides=two-sided-long-edge", "--binding=long or short"},
             Case{"copies=3", "give --copies"},
             Case{"page-ranges=2-3", "give --pages"},
             Case{"page-set=odd", "give --only=odd or --only=even"},
             Case{"outputorder=reverse", "give --face-up or --face-down"},
             Case{"media=A5 number-up=2", "one page on each side of a sheet"},
         }) {
        TerminalSession term(printingThrough(
            cups, home, {"--print", "-d", "q", "-o", c.option, "doc"}, numberedPages(4)));
        ASSERT_TRUE(exitedWith(term.waitForExit(), 2)) << term.transcript();
        const std::string& shown = term.transcript();
        EXPECT_NE(shown.find("morvane: option -o '"), std::string::npos) << shown;
        EXPECT_NE(shown.find("would keep the backs from meeting their fronts"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find(c.instead), std::string::npos) << c.option << ":\n" << shown;
        EXPECT_EQ(shown.find(kQuestion), std::string::npos) << shown;
    }
    EXPECT_TRUE(cups.queuedJobs("q").empty());
    EXPECT_EQ(printer.connections(), 0u);
}

}  // namespace
}  // namespace morvane::e2e

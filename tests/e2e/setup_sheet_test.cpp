// `morvane --setup` played as a person plays it, in a terminal, against a cupsd of the test's
// own: the two passes of the test sheet reach the printer in the format its queue takes, the
// questions are answered by number (a wrong answer asked again), and what is learnt is said in
// words; q at a question learns nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/terminal_session.hpp"
#include "support/page_texts.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

constexpr std::string_view kEnterQuestion = "Press Enter to print pass 2, or q and Enter to stop: ";
constexpr std::string_view kChoice = "Answer 1 or 2 and Enter, or q and Enter to stop: ";
// The filters take seconds for each job, and longer on a busy machine.
constexpr std::chrono::seconds kFilteredWait{50};

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// Where the text shows from the given point of the transcript on.
std::size_t shownFrom(TerminalSession& term, std::size_t from, std::string_view text,
                      std::chrono::milliseconds wait) {
    std::size_t at = std::string::npos;
    term.waitFor(
        [&] {
            at = term.transcript().find(text, from);
            return at != std::string::npos;
        },
        wait);
    return at;
}

class SetupSheet : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (raw()) {
            MORVANE_NEEDS_CUPS();
        } else {
            MORVANE_NEEDS_CUPS_FILTERS();
        }
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(raw() ? cups.addRawQueue("q", printer.port())
                          : cups.addPpdQueue("q", printer.port(), "drv:///sample.drv/generic.ppd"))
            << cups.failure();
    }

    bool raw() const { return GetParam(); }

    Launch settingUp() {
        Launch launch = morvane();
        launch.arguments = {"--setup", "-d", "q"};
        for (const std::string& setting : cups.clientSettings()) {
            const std::size_t equals = setting.find('=');
            launch.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
        launch.environment["HOME"] = home.path().string();
        return launch;
    }

    // What the page of a job says, as the printer prints it.
    std::string pageOf(const std::string& job) const {
        if (raw()) return job;
        std::string why;
        const std::vector<std::string> pages = testing::pageTextsOf(job, &why);
        EXPECT_EQ(pages.size(), 1u) << why;
        return pages.empty() ? std::string() : pages[0];
    }

    TempDir home;
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_P(SetupSheet, BothPassesReachTheQueueAndTheAnswersAreTaught) {
    TerminalSession term(settingUp());
    std::size_t at = shownFrom(term, 0, kEnterQuestion, kFilteredWait);
    ASSERT_NE(at, std::string::npos) << term.transcript() << cups.errorLog();
    ASSERT_TRUE(printer.waitForJobs(1, kFilteredWait)) << cups.errorLog();
    term.type("\r");
    // Put back printed side down, its top edge going in first; the 2 came on the same side, its
    // arrow the other way; the sheet came out printed side down.
    for (const char* answer : {"2", "1", "2", "2", "2"}) {
        at = shownFrom(term, at + 1, kChoice, kFilteredWait);
        ASSERT_NE(at, std::string::npos) << term.transcript() << cups.errorLog();
        if (std::string_view(answer) == "1") {
            term.type("3\r");
            at = shownFrom(term, at + 1, kChoice, kFilteredWait);
            ASSERT_NE(at, std::string::npos) << term.transcript();
        }
        term.type(std::string(answer) + "\r");
    }
    const auto status = term.waitForExit(kFilteredWait);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("learnt: q stacks face down; for the backs put the stack "
                                     "back printed side up, the bottom edge going in first"),
              std::string::npos)
        << term.transcript();

    ASSERT_TRUE(printer.waitForJobs(2, kFilteredWait)) << cups.errorLog();
    const std::vector<std::string> jobs = printer.jobs();
    if (raw()) {
        for (const std::string& job : jobs) {
            EXPECT_EQ(job.back(), '\f');
            EXPECT_EQ(job.find('\f'), job.size() - 1);
        }
    }
    const std::string first = pageOf(jobs[0]);
    const std::string second = pageOf(jobs[1]);
    for (const char* words : {"top edge", "this side was printed first", "press Enter"})
        EXPECT_NE(first.find(words), std::string::npos) << words << " in\n" << first;
    EXPECT_NE(second.find("top edge"), std::string::npos) << second;
    EXPECT_NE(second.find("this side was printed second"), std::string::npos) << second;
    EXPECT_EQ(second.find("printed first"), std::string::npos) << second;

    const std::vector<PrivateCups::Job> queued = cups.queuedJobs("q");
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(testing::attributeOf(cups.jobAttributes(queued[0].id), "job-name"),
              "morvane test sheet (pass 1)");
    EXPECT_EQ(testing::attributeOf(cups.jobAttributes(queued[1].id), "job-name"),
              "morvane test sheet (pass 2)");
}

// An answer that is not Enter nor q is asked again in the question's own words.
TEST_P(SetupSheet, QAtAQuestionLearnsNothing) {
    TerminalSession term(settingUp());
    std::size_t at = shownFrom(term, 0, kEnterQuestion, kFilteredWait);
    ASSERT_NE(at, std::string::npos) << term.transcript() << cups.errorLog();
    term.type("x\r");
    at = shownFrom(term, at + 1,
                   "Answer with Enter to print pass 2, or q and Enter to stop: ", kFilteredWait);
    ASSERT_NE(at, std::string::npos) << term.transcript();
    term.type("\r");
    at = shownFrom(term, at + 1, kChoice, kFilteredWait);
    ASSERT_NE(at, std::string::npos) << term.transcript();
    term.type("1\r");
    at = shownFrom(term, at + 1, kChoice, kFilteredWait);
    ASSERT_NE(at, std::string::npos) << term.transcript();
    term.type("q\r");
    const auto status = term.waitForExit(kFilteredWait);
    EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("stopped: nothing is learnt"), std::string::npos)
        << term.transcript();
    EXPECT_EQ(term.transcript().find("learnt:"), std::string::npos) << term.transcript();
}

INSTANTIATE_TEST_SUITE_P(Queues, SetupSheet, ::testing::Bool(),
                         [](const auto& queue) { return queue.param ? "raw" : "generic_ppd"; });

}  // namespace
}  // namespace morvane::e2e

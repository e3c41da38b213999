// `morvane --print` answered as a person answers it, in a terminal, against a cupsd of the test's
// own: keys typed too early, Ctrl-C at each point of the printing, and a queue that stops taking
// jobs between the halves. The printer is a stand-in that can stop answering, so that a job can be
// held going to the printer for as long as a test needs.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/strace_faults.hpp"
#include "e2e/terminal_session.hpp"
#include "support/print_service.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;

constexpr std::string_view kQuestion = "or q and Enter to stop: ";
constexpr std::string_view kCancelQuestion = "Some of its pages may already be printed. [y/N] ";
// Two pages, the first too large for the socket's buffers, so that a printer that stopped
// reading holds its job going to the printer.
const std::string kOddPage = std::string(4 << 20, 'x') + "\f";
const std::string kHeldDocument = kOddPage + "two\f";

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

class PrintAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    }

    // The program, talking to this cupsd alone, printing `document` to q.
    Launch printing(std::string document) {
        Launch launch = morvane();
        launch.arguments = {"--print", "-d", "q", "doc"};
        launch.files["doc"] = std::move(document);
        for (const std::string& setting : cups.clientSettings()) {
            const std::size_t equals = setting.find('=');
            launch.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
        return launch;
    }

    static ::testing::AssertionResult shows(TerminalSession& term, std::string_view text) {
        if (term.waitFor([&] { return term.transcript().find(text) != std::string::npos; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "never showed \"" << text << "\":\n"
                                             << term.transcript();
    }

    // The odd job held going to the printer, and Ctrl-C typed: the cancel question is shown.
    ::testing::AssertionResult atTheCancelQuestion(TerminalSession& term) {
        if (auto held = shows(term, "going to the printer"); !held) return held;
        term.type("\x03");
        return shows(term, kCancelQuestion);
    }

    // Whether cupsd has the job ended in the state named ("completed", "canceled").
    bool jobEndedAs(const std::string& state, const std::string& job = "q-1") const {
        return testing::waitUntil(
            [&] { return testing::attributeOf(cups.jobAttributes(job), "job-state") == state; });
    }

    StandInPrinter printer;
    PrivateCups cups;
};

// An Enter (and a y) typed while the odd job is still going to the printer is thrown away: the
// question waits for a key pressed once it is shown, and q then stops: the backs, held on the
// server meanwhile, are cancelled before they print.
TEST_F(PrintAnswers, KeysTypedBeforeTheQuestionDoNotAnswerIt) {
    printer.stopReading();
    TerminalSession term(printing(kHeldDocument));
    ASSERT_TRUE(shows(term, "going to the printer"));
    term.type("\r");
    term.type("y\r\r");
    printer.resumeReading();
    ASSERT_TRUE(shows(term, kQuestion));
    term.type("q\r");
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("the even pages are not printed"), std::string::npos)
        << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs().size(), 1u);
    EXPECT_TRUE(printer.jobs()[0] == kOddPage);
    EXPECT_TRUE(jobEndedAs("canceled", "q-2")) << term.transcript();
    EXPECT_NE(term.transcript().find("job 2 (even pages) cancelled before it printed anything"),
              std::string::npos)
        << term.transcript();
}

// A second Ctrl-C at the cancel question means yes: the job is cancelled, status 130.
TEST_F(PrintAnswers, ASecondCtrlCAtTheCancelQuestionCancels) {
    printer.stopReading();
    TerminalSession term(printing(kHeldDocument));
    ASSERT_TRUE(atTheCancelQuestion(term));
    term.type("\x03");
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 130)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("job 1 cancelled; the even pages are not printed"),
              std::string::npos)
        << term.transcript();
    EXPECT_TRUE(jobEndedAs("canceled")) << cups.failure();
    EXPECT_EQ(cups.queuedJobs("q").size(), 1u);
}

// A no is confirmed and the wait goes on; the job then completes, the question between the halves
// comes, and Enter sends the backs. No cancel question comes for the even job unasked.
TEST_F(PrintAnswers, ANoAtTheCancelQuestionKeepsWaiting) {
    printer.stopReading();
    TerminalSession term(printing(kHeldDocument));
    ASSERT_TRUE(atTheCancelQuestion(term));
    term.type("n\r");
    ASSERT_TRUE(shows(term, "morvane: keeping job 1; still waiting for it"));
    printer.resumeReading();
    ASSERT_TRUE(shows(term, kQuestion));
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term));
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2)) << term.transcript();
    EXPECT_EQ(printer.jobs()[1], "two\f");
    EXPECT_EQ(term.transcript().find("Cancel job 2?"), std::string::npos) << term.transcript();
}

// The job reaches the printer whole while the cancel question is shown: the yes comes too late,
// and the program says the pages are printed and the backs are not sent, not the service's
// refusal to cancel a completed job.
TEST_F(PrintAnswers, AJobThatCompletedWhileTheCancelQuestionWaitedIsToldAsPrinted) {
    printer.stopReading();
    TerminalSession term(printing(kHeldDocument));
    ASSERT_TRUE(atTheCancelQuestion(term));
    printer.resumeReading();
    ASSERT_TRUE(printer.waitForJobs(1));
    ASSERT_TRUE(jobEndedAs("completed")) << cups.failure();
    term.type("y\r");
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 130)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("job 1 was already with the printer and could not be "
                                     "cancelled: its pages are printed; the even pages are not "
                                     "sent"),
              std::string::npos)
        << term.transcript();
    EXPECT_EQ(term.transcript().find("can't cancel"), std::string::npos) << term.transcript();
    EXPECT_EQ(term.transcript().find(kQuestion), std::string::npos) << term.transcript();
    EXPECT_EQ(cups.queuedJobs("q").size(), 1u);
}

// Ctrl-C while the odd pages are still being sent to cupsd is answered at once: the job is
// cancelled before its document is whole, nothing more is sent, status 130. Every send to the
// service is slowed, so that the upload lasts for seconds at least whatever the machine.
TEST_F(PrintAnswers, CtrlCDuringTheUploadCancelsTheJobBeingSent) {
    MORVANE_NEEDS_STRACE();
    Launch launch = printing(std::string(8 << 20, 'x') + "\f" + "two\f");
    launch.wrapper = straceWrapper({"-e", "trace=sendto", "-e", "inject=sendto:delay_exit=50000"});
    TerminalSession term(launch);
    // cupsd keeps a request's document in a file of its spool named by eight hex digits until
    // the document is whole.
    const auto uploading = [&] {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(cups.directory() / "spool", error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 8 &&
                name.find_first_not_of("0123456789abcdef") == std::string::npos &&
                entry.is_regular_file(error) && entry.file_size(error) > 0 && !error)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(testing::waitUntil(uploading)) << term.transcript();
    term.type("\x03");
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 130)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("job 1 on q was cancelled while it was being sent; nothing "
                                     "more is printed"),
              std::string::npos)
        << term.transcript();
    EXPECT_EQ(term.transcript().find(kCancelQuestion), std::string::npos) << term.transcript();
    EXPECT_EQ(term.transcript().find(kQuestion), std::string::npos) << term.transcript();
    EXPECT_TRUE(jobEndedAs("canceled")) << cups.failure();
    EXPECT_EQ(cups.queuedJobs("q").size(), 1u);
    EXPECT_EQ(printer.connections(), 0u);
}

// The queue stops taking jobs while the odd job goes to the printer: the backs cannot be held
// for later, and are refused at Enter; the user learns that they are not printed, the queue's own
// reason, and how to go on.
TEST_F(PrintAnswers, AQueueThatRejectsJobsBetweenTheHalvesNamesTheBacksLeftUnprinted) {
    printer.stopReading();
    TerminalSession term(printing(kHeldDocument));
    ASSERT_TRUE(shows(term, "going to the printer"));
    ASSERT_EQ(cups.run({"cupsreject", "-r", "closing for the night", "q"}).status, 0);
    printer.resumeReading();
    ASSERT_TRUE(shows(term, kQuestion));
    term.type("\r");
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    // The reason given with the rejection may be overwritten by the printer's messages about
    // the job that was printing then.
    const std::size_t refused = term.transcript().find(
        "morvane: the even pages are not printed on the backs: q is not accepting jobs");
    ASSERT_NE(refused, std::string::npos) << term.transcript();
    EXPECT_NE(term.transcript().find("'cupsaccept q' lets it take them again\r\n", refused),
              std::string::npos)
        << term.transcript();
    // Printing the backs alone, or taking the run up where the run's record is kept.
    EXPECT_TRUE(term.transcript().find("morvane: to print only the backs later: morvane --print "
                                       "--only=even -d q --face-down doc\r\n") !=
                    std::string::npos ||
                term.transcript().find("morvane --print --resume doc\r\n") != std::string::npos)
        << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{kOddPage});
    EXPECT_EQ(cups.queuedJobs("q").size(), 1u);
}

}  // namespace
}  // namespace morvane::e2e

// A run of --print stopped and taken up again with --resume, through the real binary in a
// terminal against a cupsd of the test's own: the runs listed, a document that changed refused,
// and a run stopped at the question (with q, or killed outright) finished later with only its
// backs. The records some tests start from are written as the program writes them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <map>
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

constexpr std::string_view kQuestion = "or q and Enter to stop: ";
const std::string kDocument = "one\ftwo\f";

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

::testing::AssertionResult shows(TerminalSession& term, std::string_view text) {
    if (term.waitFor([&] { return term.transcript().find(text) != std::string::npos; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never showed \"" << text << "\":\n"
                                         << term.transcript();
}

// A record as the program writes it, of `document` as it is now, to q.
std::string recordOf(const std::string& document, std::uint64_t sheetsDone,
                     std::uint64_t frontsUntil) {
    struct stat status {};
    if (::stat(document.c_str(), &status) != 0) return "";
    const auto modified =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return "# a stopped run of morvane --print\n"
           "document = " +
           document + "\ndevice = " + std::to_string(status.st_dev) +
           "\ninode = " + std::to_string(status.st_ino) +
           "\nsize = " + std::to_string(status.st_size) +
           "\nmodified = " + std::to_string(modified) +
           "\ndestination = q\nstacking = face-down\nrotate-backs = no\ncopies = 1\n"
           "sheets-done = " +
           std::to_string(sheetsDone) + "\nfronts-until = " + std::to_string(frontsUntil) + "\n";
}

class ResumedRuns : public ::testing::Test {
protected:
    void SetUp() override {
        document = std::filesystem::canonical(home.path()).string() + "/doc.prn";
        testing::writeFile(document, kDocument);
        std::filesystem::create_directories(runs());
    }

    std::string runs() const { return home.file("state/morvane/runs"); }
    std::size_t recordsKept() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(runs()),
                                                      std::filesystem::directory_iterator()));
    }

    // The program with a home and a state directory of the test's own; the print service is
    // one no test here reaches unless it starts its cupsd.
    Launch launching(std::vector<std::string> arguments) const {
        Launch launch = morvane();
        launch.arguments = std::move(arguments);
        launch.environment["HOME"] = home.path().string();
        launch.environment["XDG_STATE_HOME"] = home.file("state");
        launch.environment["CUPS_SERVER"] = home.file("no-cupsd-here");
        return launch;
    }

    TempDir home;
    std::string document;
};

TEST_F(ResumedRuns, AreListedWithHowFarEachGotAndTheDamagedAsSuch) {
    {
        Launch launch = launching({"--print", "--resume", "--list"});
        TerminalSession term(launch);
        const auto status = term.waitForExit();
        EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
        EXPECT_NE(term.transcript().find("morvane: no stopped run of --print is kept"),
                  std::string::npos)
            << term.transcript();
    }
    testing::writeFile(runs() + "/a.run", recordOf(document, 6, 9));
    testing::writeFile(runs() + "/b.run", "# cut short\ndocument = /x\n");
    Launch launch = launching({"--print", "--resume", "--list"});
    launch.standardOutputFile = "list";
    TerminalSession term(launch);
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
    const std::string list = testing::readFile((term.directory() / "list").string());
    EXPECT_NE(list.find(document + " to q: sheets 1-6 done, fronts of 7-9 printed\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find(runs() + "/b.run: damaged, never taken up: "), std::string::npos) << list;
    EXPECT_EQ(recordsKept(), 2u) << "listing changes nothing";
}

// Written again since its fronts were printed, the document's backs would not be theirs.
TEST_F(ResumedRuns, RefuseADocumentThatChangedAndKeepTheRecord) {
    testing::writeFile(runs() + "/a.run", recordOf(document, 0, 1));
    testing::writeFile(document, "ONE\fTWO\f");
    Launch launch = launching({"--print", "--resume", document});
    TerminalSession term(launch);
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find(
                  "has changed since its run was stopped: print it again with --print"),
              std::string::npos)
        << term.transcript();
    EXPECT_EQ(recordsKept(), 1u);
}

TEST_F(ResumedRuns, OfADocumentNotKeptAreRefusedWithNoCupsd) {
    testing::writeFile(runs() + "/a.run", recordOf(document, 0, 1));
    testing::writeFile(home.file("other.prn"), kDocument);
    Launch launch = launching({"--print", "--resume", home.file("other.prn")});
    TerminalSession term(launch);
    const auto status = term.waitForExit();
    EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    EXPECT_NE(term.transcript().find("no stopped run of "), std::string::npos) << term.transcript();
    EXPECT_EQ(recordsKept(), 1u);
}

// Without a document, only the one run kept is taken up: several are listed for the user to
// name one, and a damaged one is never run. Nothing here reaches a print service.
TEST_F(ResumedRuns, WithoutADocumentTakeUpOnlyTheOneRunThereIs) {
    testing::writeFile(home.file("other.prn"), kDocument);
    struct Case {
        std::string name;
        std::map<std::string, std::string> records;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"none", {}, {"morvane: no stopped run of --print is kept"}},
        {"several",
         {{"a.run", recordOf(document, 0, 1)}, {"b.run", recordOf(home.file("other.prn"), 1, 1)}},
         {"name the document", document + " to q: the front of sheet 1 printed",
          home.file("other.prn") + " to q: sheet 1 done"}},
        {"one, damaged", {{"a.run", "document = /x\n"}}, {"a.run: damaged record, not taken up"}},
    };
    for (const Case& each : cases) {
        std::filesystem::remove_all(runs());
        std::filesystem::create_directories(runs());
        for (const auto& [name, text] : each.records) testing::writeFile(runs() + "/" + name, text);
        TerminalSession term(launching({"--print", "--resume"}));
        const auto status = term.waitForExit();
        EXPECT_TRUE(exitedWith(status, 1)) << each.name << ": " << describeStatus(status) << "\n"
                                           << term.transcript();
        for (const std::string& words : each.said)
            EXPECT_NE(term.transcript().find(words), std::string::npos)
                << each.name << ": " << term.transcript();
        EXPECT_EQ(recordsKept(), each.records.size()) << each.name;
    }
}

// Against a cupsd: a run stopped at the question is taken up there, and only its backs are sent.
class ResumedRunsAtAQueue : public ResumedRuns {
protected:
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
        ResumedRuns::SetUp();
    }

    Launch printing(std::vector<std::string> arguments) const {
        Launch launch = printingThrough(cups, home, std::move(arguments), "");
        launch.files.clear();
        launch.environment["XDG_STATE_HOME"] = home.file("state");
        return launch;
    }

    // The run taken up: the question again, no fronts sent, then at Enter the backs alone.
    void takenUpAtTheQuestion(std::size_t jobsBefore) {
        TerminalSession term(printing({"--print", "--resume"}));
        ASSERT_TRUE(shows(term, kQuestion));
        EXPECT_EQ(printer.jobs().size(), jobsBefore) << "the fronts were sent again";
        term.type("\r");
        ASSERT_TRUE(sheetsAllRight(term));
        const auto status = term.waitForExit();
        EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << "\n" << term.transcript();
        ASSERT_TRUE(printer.waitForJobs(jobsBefore + 1)) << term.transcript();
        EXPECT_EQ(printer.jobs().size(), jobsBefore + 1) << term.transcript();
        EXPECT_EQ(printer.jobs().back(), "two\f");
        EXPECT_EQ(recordsKept(), 0u) << "a run that ended well is not kept";
    }

    StandInPrinter printer;
    PrivateCups cups;
};

TEST_F(ResumedRunsAtAQueue, GoOnAfterAStopAtTheQuestion) {
    {
        TerminalSession term(printing({"--print", "-d", "q", document}));
        ASSERT_TRUE(shows(term, kQuestion));
        term.type("q\r");
        const auto status = term.waitForExit();
        ASSERT_TRUE(exitedWith(status, 1)) << describeStatus(status) << "\n" << term.transcript();
    }
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs()[0], "one\f");
    EXPECT_EQ(recordsKept(), 1u);
    takenUpAtTheQuestion(1);
}

// Killed outright, the program says nothing more; its record already said the fronts were out.
TEST_F(ResumedRunsAtAQueue, GoOnAfterTheProgramWasKilledBetweenTheHalves) {
    {
        TerminalSession term(printing({"--print", "-d", "q", document}));
        ASSERT_TRUE(shows(term, kQuestion));
        term.sendSignal(SIGKILL);
        const auto status = term.waitForExit();
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << describeStatus(status);
    }
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(recordsKept(), 1u);
    takenUpAtTheQuestion(1);
}

// A record left as the program leaves it once the fronts are out: taken up at the question.
TEST_F(ResumedRunsAtAQueue, GoOnFromARecordOfFrontsOut) {
    testing::writeFile(runs() + "/a.run", recordOf(document, 0, 1));
    takenUpAtTheQuestion(0);
}

}  // namespace
}  // namespace morvane::e2e

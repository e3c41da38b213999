// `morvane --print` with what is known of the printer and no stacking option: a queue whose
// driver says it stacks face up gets its even pages last to first and the question says why; a
// printer of which nothing is known is told once that --setup teaches it; a profile written by
// hand chooses the stacking and the question's words, and a damaged one is warned of.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/page_texts.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

constexpr std::string_view kQuestion = "or q and Enter to stop: ";
constexpr std::string_view kTeach = "nothing is known yet of how q stacks and feeds paper";
constexpr std::string_view kPrinterSays = "The printer says it stacks face up";
// The filters take seconds for each job, and longer on a busy machine.
constexpr std::chrono::seconds kFilteredWait{50};
constexpr const char* kGenericPpd = "drv:///sample.drv/generic.ppd";

std::string fivePages() {
    std::string bytes;
    for (int page = 1; page <= 5; ++page)
        bytes += "This is page " + std::to_string(page) + " of the document.\f";
    return bytes;
}

// The generic PPD made into one that outputs last page first, which cupsd reports as a printer
// whose bin is face up.
bool addReversedQueue(PrivateCups& cups, int port, const TempDir& home) {
    if (!cups.addPpdQueue("q", port, kGenericPpd)) return false;
    std::string ppd = cups.ppdOf("q");
    const std::size_t order = ppd.find("*DefaultOutputOrder:");
    if (order != std::string::npos) ppd.erase(order, ppd.find('\n', order) + 1 - order);
    testing::writeFile(home.file("reversed.ppd"), ppd + "*DefaultOutputOrder: Reverse\n");
    return cups.addPpdQueue("q", port, home.file("reversed.ppd"));
}

// Slow: its names leave out the word that the run as an ordinary user filters on.
class WhatIsKnown : public ::testing::Test {
protected:
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        ASSERT_TRUE(cups.running()) << cups.failure();
    }

    // The program started to print through this cupsd alone, with the test's home.
    Launch printing(std::vector<std::string> arguments) const {
        return printingThrough(cups, home, std::move(arguments), fivePages());
    }

    // Runs it to its end, the question answered with Enter; what it said.
    std::string printed(std::vector<std::string> arguments, std::chrono::seconds wait) {
        TerminalSession term(printing(std::move(arguments)));
        EXPECT_TRUE(term.waitFor(
            [&] { return term.transcript().find(kQuestion) != std::string::npos; }, wait))
            << term.transcript() << cups.errorLog();
        term.type("\r");
        EXPECT_TRUE(sheetsAllRight(term, wait));
        const auto status = term.waitForExit(wait);
        EXPECT_TRUE(status.has_value()) << term.transcript();
        if (status) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
        }
        return term.transcript();
    }

    // A dry run's plan.
    std::string planned(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, "--dry-run");
        TerminalSession term(printing(std::move(arguments)));
        const auto status = term.waitForExit();
        EXPECT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << term.transcript();
        return term.transcript();
    }

    std::string toldFile() const { return home.file(".local/state/morvane/setup-told"); }

    StandInPrinter printer;
    PrivateCups cups;
    TempDir home;
};

// With no option the printer's word chooses: the even pages last to first after an empty page
// for the back of page 5, and the question says where that came from and how to override it.
// The option given wins.
TEST_F(WhatIsKnown, AQueueThatStacksFaceUpGetsItsBacksLastToFirst) {
    MORVANE_NEEDS_CUPS_FILTERS();
    ASSERT_TRUE(addReversedQueue(cups, printer.port(), home)) << cups.failure();
    struct Case {
        std::vector<std::string> arguments;
        Sides even;
        bool printerSaid;
    };
    for (const Case& c : {Case{{"--print", "-d", "q", "doc"}, {{}, {4}, {2}}, true},
                          Case{{"--print", "-d", "q", "--face-down", "doc"}, {{2}, {4}}, false}}) {
        SCOPED_TRACE(c.arguments.size());
        const std::size_t before = printer.jobs().size();
        const std::string said = printed(c.arguments, kFilteredWait);
        std::string flat = said;
        std::erase(flat, '\r');
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        EXPECT_EQ(flat.find(kPrinterSays) != std::string::npos, c.printerSaid) << said;
        if (c.printerSaid) {
            EXPECT_NE(flat.find("(output-bin-default=face-up); give --face-down if it does not."),
                      std::string::npos)
                << said;
            EXPECT_NE(flat.find("keep it as it lies"), std::string::npos) << said;
        }
        // A printer that said how it stacks is known enough: no word of --setup.
        EXPECT_EQ(said.find(kTeach), std::string::npos) << said;
        ASSERT_TRUE(printer.waitForJobs(before + 2, kFilteredWait)) << said << cups.errorLog();
        std::string why;
        EXPECT_EQ(sidesOf(false, printer.jobs()[before], &why), (Sides{{1}, {3}, {5}})) << why;
        EXPECT_EQ(sidesOf(false, printer.jobs()[before + 1], &why), c.even) << why;
    }
    EXPECT_FALSE(std::filesystem::exists(toldFile()));
    EXPECT_NE(planned({"--print", "-d", "q", "doc"})
                  .find("Stacking: face up, as q says (output-bin-default=face-up)"),
              std::string::npos);
}

// A raw queue says nothing of its paper: the first print to it says, before the question, that
// --setup teaches it, and the next says it no more; a dry run says where the stacking came from
// and leaves the first print its line.
TEST_F(WhatIsKnown, AQueueOfWhichNothingIsKnownIsToldOnceOfSetup) {
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    const std::string plan = planned({"--print", "-d", "q", "doc"});
    EXPECT_NE(plan.find("Stacking: face down, as nothing is known of q (morvane --setup -d q "
                        "learns it)"),
              std::string::npos)
        << plan;
    EXPECT_FALSE(std::filesystem::exists(toldFile()));
    const std::string given = printed({"--print", "-d", "q", "--face-down", "doc"}, generousWait);
    EXPECT_EQ(given.find(kTeach), std::string::npos) << given;

    const std::string first = printed({"--print", "-d", "q", "doc"}, generousWait);
    const std::size_t teach = first.find(kTeach);
    ASSERT_NE(teach, std::string::npos) << first;
    EXPECT_NE(first.find("morvane --setup -d q", teach), std::string::npos) << first;
    EXPECT_LT(teach, first.find(kQuestion)) << first;
    EXPECT_TRUE(std::filesystem::exists(toldFile()));
    struct stat status {};
    ASSERT_EQ(::stat(toldFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);

    const std::string second = printed({"--print", "-d", "q", "doc"}, generousWait);
    EXPECT_EQ(second.find(kTeach), std::string::npos) << second;
    ASSERT_TRUE(printer.waitForJobs(6));
    std::string why;
    EXPECT_EQ(sidesOf(true, printer.jobs()[5], &why), (Sides{{2}, {4}}));
}

// The profile as a person writes it, in the file the setup keeps, for a printer that says
// nothing: it chooses the order and the pad, and the question is worded for it.
TEST_F(WhatIsKnown, AProfileWrittenByHandChoosesTheStackingAndTheWords) {
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    std::filesystem::create_directories(home.file(".config/morvane"));
    testing::writeFile(home.file(".config/morvane/printers.conf"),
                       "[q]\nstacking = face-up\ntray = printed-side-up\nleading-edge = top\n"
                       "rotate-backs = no\n");
    const std::string said = printed({"--print", "-d", "q", "doc"}, generousWait);
    std::string flat = said;
    std::erase(flat, '\r');
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find("Put the stack back in the paper tray printed side up, the top edge "
                        "towards the printer."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(kTeach), std::string::npos) << said;
    ASSERT_TRUE(printer.waitForJobs(2));
    std::string why;
    EXPECT_EQ(sidesOf(true, printer.jobs()[1], &why), (Sides{{}, {4}, {2}}));
    EXPECT_NE(planned({"--print", "-d", "q", "doc"}).find("Stacking: face up, as the profile of q"),
              std::string::npos);
}

// What --setup saves is what a later --print goes by: taught face up with no test sheet, the
// printer gets its backs last to first with no option given.
TEST_F(WhatIsKnown, WhatSetupSavedChoosesTheStackingOfTheNextPrint) {
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    {
        TerminalSession term(printing({"--setup", "-d", "q", "--face-up"}));
        const auto status = term.waitForExit();
        ASSERT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << term.transcript();
    }
    const std::string said = printed({"--print", "-d", "q", "doc"}, generousWait);
    EXPECT_EQ(said.find(kTeach), std::string::npos) << said;
    ASSERT_TRUE(printer.waitForJobs(2));
    std::string why;
    EXPECT_EQ(sidesOf(true, printer.jobs()[0], &why), (Sides{{1}, {3}, {5}}));
    EXPECT_EQ(sidesOf(true, printer.jobs()[1], &why), (Sides{{}, {4}, {2}}));
}

// A profile wins over what the printer says of itself: the queue's driver says face up, the
// profile face down, and the even pages go as they are, with no word of the driver's.
TEST_F(WhatIsKnown, AProfileWinsOverWhatTheQueueSays) {
    MORVANE_NEEDS_CUPS_FILTERS();
    ASSERT_TRUE(addReversedQueue(cups, printer.port(), home)) << cups.failure();
    std::filesystem::create_directories(home.file(".config/morvane"));
    testing::writeFile(home.file(".config/morvane/printers.conf"),
                       "[q]\nstacking = face-down\ntray = printed-side-up\nleading-edge = bottom\n"
                       "rotate-backs = no\n");
    const std::string said = printed({"--print", "-d", "q", "doc"}, kFilteredWait);
    std::string flat = said;
    std::erase(flat, '\r');
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find("turn it over, so that page 1 is on top."), std::string::npos) << said;
    EXPECT_NE(flat.find("printed side up, the bottom edge towards the printer."), std::string::npos)
        << said;
    EXPECT_EQ(flat.find("The printer says"), std::string::npos) << said;
    ASSERT_TRUE(printer.waitForJobs(2, kFilteredWait)) << said << cups.errorLog();
    std::string why;
    EXPECT_EQ(sidesOf(false, printer.jobs()[1], &why), (Sides{{2}, {4}})) << why;
}

// A line of the file that cannot be read is warned of with its number, and the jobs go on.
TEST_F(WhatIsKnown, ADamagedProfileFileIsWarnedOfAndTheJobsGoOn) {
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    std::filesystem::create_directories(home.file(".config/morvane"));
    testing::writeFile(home.file(".config/morvane/printers.conf"), "[q]\nstacking = sideways\n");
    const std::string said = printed({"--print", "-d", "q", "doc"}, generousWait);
    const std::size_t warning = said.find("printers.conf:2: ");
    ASSERT_NE(warning, std::string::npos) << said;
    EXPECT_LT(warning, said.find(kQuestion)) << said;
    ASSERT_TRUE(printer.waitForJobs(2));
    std::string why;
    EXPECT_EQ(sidesOf(true, printer.jobs()[1], &why), (Sides{{2}, {4}}));
}

}  // namespace
}  // namespace morvane::e2e

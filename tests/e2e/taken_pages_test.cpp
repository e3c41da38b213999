// Chosen pages and copies printed by `morvane --print` through a private cupsd, read at the
// stand-in printer: odd and even counted within the pages taken, each copy beginning on a sheet
// of its own, the backs in the order the stacking feeds them back, the fronts numbered when
// asked; for form-feed, PDF and PostScript documents, on a raw queue and through the filters of
// a queue with a driver.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/case_names.hpp"
#include "support/numbered_documents.hpp"
#include "support/page_texts.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

constexpr std::string_view kQuestion = "or q and Enter to stop: ";
// The filters take seconds for each job, and longer on a busy machine.
constexpr std::chrono::seconds kFilteredWait{60};
constexpr const char* kGenericPpd = "drv:///sample.drv/generic.ppd";

enum class Kind { FormFeed, Pdf, PostScript };

std::string documentOf(Kind kind, int pages, const TempDir& dir) {
    if (kind == Kind::FormFeed) {
        std::string bytes;
        for (int page = 1; page <= pages; ++page)
            bytes += "This is page " + std::to_string(page) + " of the document.\f";
        return bytes;
    }
    testing::writeFile(dir.file("doc.ms"), testing::numberedSource(pages));
    return testing::shell("groff -ms -T " + std::string(kind == Kind::Pdf ? "pdf" : "ps") + " '" +
                          dir.file("doc.ms") + "' 2>/dev/null")
        .out;
}

struct TakenCase {
    const char* title;
    Kind kind;
    bool raw;  // the queue has no driver
    int pages;
    std::vector<std::string> options;
    Sides fronts;  // what each page of the odd job says
    Sides backs;
    bool numbered = false;  // each front says its sheet
};

void PrintTo(const TakenCase& c, std::ostream* out) { *out << c.title; }

class TakenPagesAtAQueue : public ::testing::TestWithParam<TakenCase> {
protected:
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_P(TakenPagesAtAQueue, ComeOutInTheirSequence) {
    const TakenCase& c = GetParam();
    if (c.raw) {
        MORVANE_NEEDS_CUPS();
    } else {
        MORVANE_NEEDS_CUPS_FILTERS();
    }
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(c.raw ? cups.addRawQueue("q", printer.port())
                      : cups.addPpdQueue("q", printer.port(), kGenericPpd))
        << cups.failure();
    TempDir home;
    std::vector<std::string> arguments = {"--print", "-d", "q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("doc");
    TerminalSession term(printingThrough(cups, home, arguments, documentOf(c.kind, c.pages, home)));
    ASSERT_TRUE(term.waitFor([&] { return term.transcript().find(kQuestion) != std::string::npos; },
                             kFilteredWait))
        << term.transcript() << cups.errorLog();
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term, kFilteredWait));
    const auto status = term.waitForExit(kFilteredWait);
    ASSERT_TRUE(status.has_value()) << term.transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2, kFilteredWait)) << term.transcript() << cups.errorLog();

    const std::vector<std::string> jobs = printer.jobs();
    const bool bytes = c.raw && c.kind == Kind::FormFeed;
    std::string why;
    EXPECT_EQ(sidesOf(bytes, jobs[0], &why), c.fronts) << "fronts " << why;
    EXPECT_EQ(sidesOf(bytes, jobs[1], &why), c.backs) << "backs " << why;
    if (!c.numbered) return;
    const std::vector<std::string> fronts = testing::pageTextsOf(jobs[0], &why);
    ASSERT_EQ(fronts.size(), c.fronts.size()) << why;
    for (std::size_t sheet = 0; sheet < fronts.size(); ++sheet)
        EXPECT_NE(fronts[sheet].find("sheet " + std::to_string(sheet + 1)), std::string::npos)
            << fronts[sheet];
    for (const std::string& back : testing::pageTextsOf(jobs[1], &why))
        EXPECT_EQ(back.find("sheet"), std::string::npos) << back;
}

// Nine pages, 2-4 and 7 of them taken: 2 and 4 on the fronts, 3 and 7 on their backs. Three
// pages twice: 1 3 | 1 3 on the fronts, the first copy's last sheet with an empty back so that
// the second begins on a sheet of its own; face up, the backs go last to first.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Documents, TakenPagesAtAQueue,
    ::testing::Values(
        TakenCase{"form feeds, pages", Kind::FormFeed, true, 9, {"--pages=2-4,7"},
                  {{2}, {4}}, {{3}, {7}}},
        TakenCase{"form feeds, copies face up", Kind::FormFeed, true, 3,
                  {"--copies=2", "--face-up"}, {{1}, {3}, {1}, {3}}, {{}, {2}, {}, {2}}},
        TakenCase{"pdf, pages and copies", Kind::Pdf, true, 9, {"--pages=2-4", "-n", "2"},
                  {{2}, {4}, {2}, {4}}, {{3}, {}, {3}}},
        TakenCase{"postscript, pages", Kind::PostScript, true, 9, {"--pages=5-"},
                  {{5}, {7}, {9}}, {{6}, {8}}},
        TakenCase{"postscript, copies face up", Kind::PostScript, true, 3,
                  {"--copies=2", "--face-up"}, {{1}, {3}, {1}, {3}}, {{}, {2}, {}, {2}}},
        TakenCase{"pdf through the filters, numbered", Kind::Pdf, false, 5,
                  {"--pages=2-", "--number-sheets"}, {{2}, {4}}, {{3}, {5}}, true},
        TakenCase{"form feeds made a pdf, copies", Kind::FormFeed, false, 3,
                  {"-n", "2", "--number-sheets"}, {{1}, {3}, {1}, {3}}, {{2}, {}, {2}}, true}),
    testing::ByTitle{});
// clang-format on

}  // namespace
}  // namespace morvane::e2e

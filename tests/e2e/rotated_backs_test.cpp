// The backs turned 180° by `morvane --print` through a private cupsd: the stand-in printer gets
// even pages whose ink lies at the other corner, and odd pages as they were, whether the queue
// passes the document on as it is or its filters make PostScript of it; a form-feed document's
// bytes, which cannot be turned, stay as they are and the question says to feed the stack the
// other way round.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/case_names.hpp"
#include "support/hostile_pdfs.hpp"
#include "support/page_ink.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

constexpr std::string_view kQuestion = "or q and Enter to stop: ";
// The filters take seconds for each job, and longer on a busy machine.
constexpr std::chrono::seconds kFilteredWait{50};
constexpr const char* kGenericPpd = "drv:///sample.drv/generic.ppd";
constexpr int kPages = 4;

enum class Kind { Pdf, WidePdf, PostScript, FormFeed };

// Four pages, each with a square of ink near its top-left corner.
std::string documentOf(Kind kind) {
    if (kind == Kind::PostScript) {
        std::string ps =
            "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\n%%Pages: 4\n%%EndComments\n"
            "%%BeginProlog\n/square { 30 702 60 60 rectfill } def\n%%EndProlog\n";
        for (int page = 1; page <= kPages; ++page)
            ps += "%%Page: " + std::to_string(page) + " " + std::to_string(page) +
                  "\n%%BeginPageSetup\n<< /PageSize [612 792] >> setpagedevice\n"
                  "%%EndPageSetup\nsquare showpage\n";
        return ps + "%%Trailer\n%%EOF\n";
    }
    if (kind == Kind::FormFeed) {
        std::string bytes;
        for (int page = 1; page <= kPages; ++page) bytes += "Page " + std::to_string(page) + "\f";
        return bytes;
    }
    const bool wide = kind == Kind::WidePdf;
    const std::string square = wide ? "30 522 60 60 re f" : "30 702 60 60 re f";
    std::map<int, std::string> objects = {
        {1, testing::pdf_parts::catalog()},
        {2, std::string("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox ") +
                (wide ? "[0 0 792 612]" : "[0 0 612 792]") + " >>"},
        {7,
         "<< /Length " + std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream"}};
    for (int page = 3; page <= 6; ++page)
        objects[page] = "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>";
    return testing::pdf_parts::withTable(objects);
}

struct TurnCase {
    const char* title;
    bool raw;  // the queue has no driver
    Kind kind;
    std::vector<std::string> options;
    bool evenTurned;                // the even pages come out turned
    const char* profile = nullptr;  // printers.conf, when something is known of the printer
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.title; }

std::string described(const std::vector<std::optional<testing::InkBox>>& pages) {
    std::string text;
    for (const auto& ink : pages)
        text += ink ? "(" + std::to_string(ink->middleX()) + ", " + std::to_string(ink->middleY()) +
                          ") "
                    : std::string("(none) ");
    return text;
}

class TurnedBacks : public ::testing::TestWithParam<TurnCase> {
protected:
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_P(TurnedBacks, ComeOutAtTheOtherCornerAndTheFrontsAsTheyWere) {
    MORVANE_NEEDS_CUPS_FILTERS();
    const TurnCase& c = GetParam();
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(c.raw ? cups.addRawQueue("q", printer.port())
                      : cups.addPpdQueue("q", printer.port(), kGenericPpd))
        << cups.failure();
    TempDir home;
    if (c.profile != nullptr) {
        std::filesystem::create_directories(home.file(".config/morvane"));
        testing::writeFile(home.file(".config/morvane/printers.conf"), c.profile);
    }
    std::vector<std::string> arguments = {"--print", "-d", "q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("doc");
    TerminalSession term(printingThrough(cups, home, arguments, documentOf(c.kind)));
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
    for (std::size_t job = 0; job < 2; ++job) {
        const bool turned = job == 1 && c.evenTurned;
        std::string why;
        const auto pages = testing::inkOfPages(jobs[job], &why);
        ASSERT_EQ(pages.size(), 2u) << why;
        for (const auto& ink : pages) {
            ASSERT_TRUE(ink) << described(pages);
            EXPECT_TRUE(turned ? testing::nearBottomRight(*ink) : testing::nearTopLeft(*ink))
                << (job == 0 ? "odd" : "even") << " job: " << described(pages);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Queues, TurnedBacks,
    ::testing::Values(
        TurnCase{"pdf to a raw queue", true, Kind::Pdf, {"--rotate-backs"}, true},
        TurnCase{"postscript to a raw queue", true, Kind::PostScript, {"--rotate-backs"}, true},
        TurnCase{"pdf through the filters", false, Kind::Pdf, {"--rotate-backs"}, true},
        TurnCase{"postscript through the filters", false, Kind::PostScript,
                 {"--rotate-backs", "--face-up"}, true},
        TurnCase{"form feeds made a pdf through the filters", false, Kind::FormFeed,
                 {"--rotate-backs"}, true},
        TurnCase{"pdf upright without the option", true, Kind::Pdf, {}, false},
        TurnCase{"pdf turned as the printer's profile says", true, Kind::Pdf, {}, true,
                 "[q]\nstacking = face-down\nrotate-backs = yes\n"},
        // Wide pages are bound along the short edge: turned by that alone, and back upright
        // with a printer whose backs need turning for the long edge.
        TurnCase{"wide pdf turned by its binding", true, Kind::WidePdf, {}, true},
        TurnCase{"wide pdf with the option", true, Kind::WidePdf, {"--rotate-backs"}, false}),
    testing::ByTitle{});
// clang-format on

// A form-feed document's bytes go to the printer as they are, untouched, and the question says
// how the stack goes back instead.
class UnturnedBytes : public ::testing::Test {
protected:
    StandInPrinter printer;
    PrivateCups cups;
};

TEST_F(UnturnedBytes, AskForTheStackFedByItsOtherEdge) {
    MORVANE_NEEDS_CUPS();
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    TempDir home;
    TerminalSession term(printingThrough(
        cups, home, {"--print", "--rotate-backs", "-d", "q", "doc"}, documentOf(Kind::FormFeed)));
    ASSERT_TRUE(term.waitFor([&] { return term.transcript().find(kQuestion) != std::string::npos; },
                             kFilteredWait))
        << term.transcript() << cups.errorLog();
    EXPECT_NE(term.transcript().find("bottom edge of the pages goes in first"), std::string::npos)
        << term.transcript();
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term, kFilteredWait));
    const auto status = term.waitForExit(kFilteredWait);
    ASSERT_TRUE(status.has_value()) << term.transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2, kFilteredWait)) << term.transcript() << cups.errorLog();
    EXPECT_EQ(printer.jobs()[0], "Page 1\fPage 3\f");
    EXPECT_EQ(printer.jobs()[1], "Page 2\fPage 4\f");
}

}  // namespace
}  // namespace morvane::e2e

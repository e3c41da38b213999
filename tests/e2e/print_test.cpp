// `morvane --print` as a person runs it: in a terminal, to a queue of a cupsd of the test's own
// whose printer is a stand-in on a loopback port. The printer must receive what the README says
// each sheet gets, for a form-feed document, a PDF and a PostScript file, stacked face down and
// face up; the question comes only once the odd pages are with the printer, and q stops there.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/print_launch.hpp"
#include "e2e/terminal_session.hpp"
#include "support/numbered_documents.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::PrivateCups;
using testing::StandInPrinter;
using testing::TempDir;

constexpr int kPages = 9;
constexpr std::string_view kQuestion = "or q and Enter to stop: ";
// Two pages, the first too large for the socket's buffers, so that a printer that stopped
// reading holds its job processing.
const std::string kHeldDocument = std::string(4 << 20, 'x') + "\f" + "two\f";

enum class Kind { FormFeed, Pdf, PostScript };

std::string shellOutput(const std::string& command) { return testing::shell(command).out; }

// The document, each page saying its number.
std::string documentOf(Kind kind, const TempDir& dir) {
    if (kind == Kind::FormFeed) {
        std::string bytes;
        for (int page = 1; page <= kPages; ++page)
            bytes += "This is page " + std::to_string(page) + " of the document.\f";
        return bytes;
    }
    testing::writeFile(dir.file("doc.ms"), testing::numberedSource(kPages));
    return shellOutput("groff -ms -T " + std::string(kind == Kind::Pdf ? "pdf" : "ps") + " '" +
                       dir.file("doc.ms") + "' 2>/dev/null");
}

// The numbers the pages of a job say, in order; 0 for an empty page.
std::vector<int> pagesOf(Kind kind, const std::string& job, const TempDir& dir) {
    if (kind == Kind::FormFeed) return testing::numbersOfPages(job);
    if (kind == Kind::Pdf) {
        testing::writeFile(dir.file("job.pdf"), job);
        return testing::numbersOfPdfPages(dir.file("job.pdf"));
    }
    // Each PostScript page from its comment to the next one or to the trailer.
    std::string pages;
    for (std::size_t at = job.find("%%Page:"); at != std::string::npos;) {
        const std::size_t next = job.find("%%Page:", at + 1);
        const std::size_t end = std::min(next, job.find("%%Trailer", at));
        pages += job.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\f";
        at = next;
    }
    return testing::numbersOfPages(pages);
}

// The program talks to this cupsd alone, and reads nothing of /etc/cups.
void pointAt(Launch& launch, const PrivateCups& cups) {
    for (const std::string& setting : cups.clientSettings()) {
        const std::size_t equals = setting.find('=');
        launch.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
    }
}

bool toolsPresent() {
    return std::system("command -v groff >/dev/null && command -v pdftotext >/dev/null") == 0;
}

// A cupsd of the test's own with one raw queue, q, to a stand-in printer; and the program
// started in a terminal to print through it.
class PrintRig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    }

    Launch printing(std::vector<std::string> arguments, std::string document) {
        Launch launch = morvane();
        launch.arguments = std::move(arguments);
        launch.files["doc"] = std::move(document);
        pointAt(launch, cups);
        return launch;
    }

    // Waits for the question between the halves and answers it.
    ::testing::AssertionResult answer(TerminalSession& term, std::string_view keys) {
        if (!term.waitFor([&] { return term.transcript().find(kQuestion) != std::string::npos; }))
            return ::testing::AssertionFailure() << "no question: " << term.transcript();
        term.type(keys);
        return ::testing::AssertionSuccess();
    }

    StandInPrinter printer;
    PrivateCups cups;
};

using PrintCase = std::tuple<Kind, bool>;  // the document, face up

class PrintBothSides : public PrintRig, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintBothSides, ThePrinterGetsWhatEachSheetNeeds) {
    MORVANE_NEEDS(toolsPresent(), "groff or poppler-utils");
    const auto [kind, faceUp] = GetParam();
    TempDir dir;
    TerminalSession term(
        printing({"--print", "-d", "q", faceUp ? "--face-up" : "--face-down", "doc"},
                 documentOf(kind, dir)));
    ASSERT_TRUE(answer(term, ""));
    // The question comes only once the printer has the odd pages.
    EXPECT_EQ(printer.jobs().size(), 1u);
    EXPECT_NE(term.transcript().find(faceUp ? "as it lies" : "turn it over"), std::string::npos);
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term));
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
    ASSERT_TRUE(printer.waitForJobs(2)) << term.transcript();
    EXPECT_EQ(pagesOf(kind, printer.jobs()[0], dir), (std::vector<int>{1, 3, 5, 7, 9}));
    // Face up, the stack comes back last sheet first: the even pages last to first, with an
    // empty page for the back of page 9.
    EXPECT_EQ(pagesOf(kind, printer.jobs()[1], dir),
              faceUp ? (std::vector<int>{0, 8, 6, 4, 2}) : (std::vector<int>{2, 4, 6, 8}));
    EXPECT_NE(term.transcript().find("sent to q as job"), std::string::npos) << term.transcript();
    // Each job is titled by the document and its half, and typed for CUPS by the document, as
    // cupsd has them: a PDF as one already laid out, which no filter lays out again.
    const char* format = kind == Kind::FormFeed ? "application/vnd.cups-raw"
                         : kind == Kind::Pdf    ? "application/vnd.cups-pdf"
                                                : "application/postscript";
    const std::vector<PrivateCups::Job> jobs = cups.queuedJobs("q");
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& [job, title] :
         {std::pair{jobs[0], "doc (odd pages)"}, std::pair{jobs[1], "doc (even pages)"}}) {
        const std::map<std::string, std::string> attributes = cups.jobAttributes(job.id);
        EXPECT_EQ(testing::attributeOf(attributes, "job-name"), title) << cups.failure();
        EXPECT_EQ(testing::attributeOf(attributes, "document-format"), format) << job.id;
    }
}

std::string printCaseName(const ::testing::TestParamInfo<PrintCase>& info) {
    const auto [kind, faceUp] = info.param;
    return std::string(kind == Kind::FormFeed ? "formfeed"
                       : kind == Kind::Pdf    ? "pdf"
                                              : "postscript") +
           (faceUp ? "_face_up" : "_face_down");
}

INSTANTIATE_TEST_SUITE_P(Documents, PrintBothSides,
                         ::testing::Combine(::testing::Values(Kind::FormFeed, Kind::Pdf,
                                                              Kind::PostScript),
                                            ::testing::Bool()),
                         printCaseName);

TEST_F(PrintRig, QAtTheQuestionSendsNoSecondJob) {
    Launch launch = printing({"--print", "doc"}, "one\ftwo\f");
    launch.environment["PRINTER"] = "q";
    TerminalSession term(launch);
    ASSERT_TRUE(answer(term, "q\r"));
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << term.transcript();
    EXPECT_NE(term.transcript().find("the even pages are not printed"), std::string::npos);
    EXPECT_EQ(printer.jobs(), std::vector<std::string>{"one\f"});
}

// Each refusal before anything is sent: its own line, status 1, the printer given nothing.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    // What the test does to the service first; true: the service is not to be reached at all.
    std::function<void(PrivateCups&)> prepare;
    bool unreachable;
    std::string said;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PrintRefusals : public PrintRig, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PrintRefusals, SayWhyAndSendNothing) {
    const RefusalCase& c = GetParam();
    if (c.prepare) c.prepare(cups);
    TempDir nowhere;
    Launch launch = printing(c.arguments, "one\ftwo\f");
    if (c.unreachable) launch.environment["CUPS_SERVER"] = nowhere.file("cups.sock");
    TerminalSession term(launch);
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << term.transcript();
    EXPECT_NE(term.transcript().find(c.said), std::string::npos) << term.transcript();
    EXPECT_EQ(term.transcript().find(kQuestion), std::string::npos);
    EXPECT_TRUE(printer.jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRefusals,
    ::testing::Values(
        RefusalCase{"no_service",
                    {"--print", "-d", "q", "doc"},
                    nullptr,
                    true,
                    "morvane: no print service: CUPS cannot be reached at"},
        RefusalCase{"unknown_destination",
                    {"--print", "-d", "nosuch", "doc"},
                    nullptr,
                    false,
                    "morvane: no printer or class is called nosuch ('lpstat -p' lists them)"},
        RefusalCase{"no_destination_and_no_default",
                    {"--print", "doc"},
                    nullptr,
                    false,
                    "morvane: no printer given and none is the default: give -d PRINTER"},
        RefusalCase{"paused",
                    {"--print", "-d", "q", "doc"},
                    [](PrivateCups& cups) {
                        cups.run({"cupsdisable", "-r", "paper jam", "q"});
                    },
                    false,
                    "morvane: q is paused (paper jam): 'cupsenable q' starts it again"},
        RefusalCase{"rejecting",
                    {"--print", "-d", "q", "doc"},
                    [](PrivateCups& cups) {
                        cups.run({"cupsreject", "-r", "tray out", "q"});
                    },
                    false,
                    "morvane: q is not accepting jobs (tray out): 'cupsaccept q' lets it take "
                    "them again"}),
    [](const auto& param) { return std::string(param.param.name); });

// Ctrl-C while the odd pages wait in a printer that stopped answering asks whether to cancel
// them, and a yes cancels the job in the service.
TEST_F(PrintRig, CtrlCWhileWaitingCancelsTheJobWhenTold) {
    printer.stopReading();
    TerminalSession term(printing({"--print", "-d", "q", "doc"}, kHeldDocument));
    ASSERT_TRUE(term.waitFor([&] {
        return term.transcript().find("going to the printer") != std::string::npos;
    })) << term.transcript();
    term.type("\x03");
    ASSERT_TRUE(term.waitFor([&] {
        return term.transcript().find("Some of its pages may already be printed. [y/N] ") !=
               std::string::npos;
    })) << term.transcript();
    term.type("y\r");
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << term.transcript();
    EXPECT_NE(term.transcript().find("cancelled; the even pages are not printed"),
              std::string::npos);
    EXPECT_TRUE(testing::waitUntil([&] {
        return cups.run({"lpstat", "-W", "completed", "-l", "-o", "q"}).output.find("q-1") !=
               std::string::npos;
    }));
}

// A job cancelled from elsewhere while the program waits for it ends the printing there.
TEST_F(PrintRig, AJobCancelledElsewhereEndsThePrinting) {
    printer.stopReading();
    TerminalSession term(printing({"--print", "-d", "q", "doc"}, kHeldDocument));
    ASSERT_TRUE(term.waitFor([&] {
        return term.transcript().find("going to the printer") != std::string::npos;
    })) << term.transcript();
    ASSERT_EQ(cups.run({"cancel", "q-1"}).status, 0);
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << term.transcript();
    EXPECT_NE(term.transcript().find("job 1 on q was cancelled"), std::string::npos)
        << term.transcript();
    EXPECT_EQ(term.transcript().find(kQuestion), std::string::npos);
}

// Every byte value reaches the printer as it was in the document: the two raw jobs are exactly
// the odd and the even pages.
TEST_F(PrintRig, RawJobsAreThePagesByteForByte) {
    // Every byte value in each page, the form feed as its end.
    std::string pages[5];
    for (int page = 0; page < 5; ++page) {
        for (int value = 0; value < 256; ++value) {
            const int byte = (value + page * 37) % 256;
            if (byte != '\f') pages[page] += static_cast<char>(byte);
        }
        pages[page] += '\f';
    }
    TerminalSession term(printing({"--print", "-d", "q", "doc"},
                                  pages[0] + pages[1] + pages[2] + pages[3] + pages[4]));
    ASSERT_TRUE(answer(term, "\r"));
    ASSERT_TRUE(sheetsAllRight(term));
    ASSERT_TRUE(term.waitForExit().has_value());
    ASSERT_TRUE(printer.waitForJobs(2)) << term.transcript();
    EXPECT_TRUE(printer.jobs()[0] == pages[0] + pages[2] + pages[4]);
    EXPECT_TRUE(printer.jobs()[1] == pages[1] + pages[3]);
}

}  // namespace
}  // namespace morvane::e2e

// `morvane --print` as a person runs it in a terminal, against a cupsd of the test's own with a
// raw queue to a stand-in printer: a document without pages and a PostScript one that cannot be
// split send nothing, and one half alone is printed as it would be in a whole run, with no
// question.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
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

constexpr std::string_view kQuestion = "or q and Enter to stop: ";

// A PDF whose page tree has no page, its cross-reference table right.
std::string pdfWithoutPages() {
    const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [] /Count 0 >>"};
    std::string bytes = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < objects.size(); ++at) {
        offsets.push_back(bytes.size());
        bytes += std::to_string(at + 1) + " 0 obj\n" + objects[at] + "\nendobj\n";
    }
    const std::size_t table = bytes.size();
    bytes += "xref\n0 3\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        bytes += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    return bytes + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) +
           "\n%%EOF\n";
}

std::string numberedPages(int count) {
    std::string bytes;
    for (int page = 1; page <= count; ++page)
        bytes += "This is page " + std::to_string(page) + " of the document.\f";
    return bytes;
}

class PrintPlanRig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(printer.port(), 0);
        ASSERT_TRUE(cups.running()) << cups.failure();
        ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    }

    Launch printing(std::vector<std::string> arguments, std::string document) {
        Launch launch = morvane();
        launch.arguments = std::move(arguments);
        launch.files["doc"] = std::move(document);
        for (const std::string& setting : cups.clientSettings()) {
            const std::size_t equals = setting.find('=');
            launch.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
        return launch;
    }

    StandInPrinter printer;
    PrivateCups cups;
};

// Each document that has nothing to print: its line, its status, and no job in the queue.
struct NothingCase {
    const char* name;
    std::string document;
    int status;
    std::string said;
    std::string notSaid;
};
void PrintTo(const NothingCase& c, std::ostream* out) { *out << c.name; }

class NothingToPrint : public PrintPlanRig, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToPrint, SendsNoJob) {
    const NothingCase& c = GetParam();
    TerminalSession term(printing({"--print", "-d", "q", "doc"}, c.document));
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value()) << term.transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << term.transcript();
    EXPECT_NE(term.transcript().find(c.said), std::string::npos) << term.transcript();
    if (!c.notSaid.empty()) {
        EXPECT_EQ(term.transcript().find(c.notSaid), std::string::npos) << term.transcript();
    }
    EXPECT_EQ(term.transcript().find(kQuestion), std::string::npos);
    EXPECT_TRUE(cups.queuedJobs("q").empty());
    EXPECT_EQ(printer.connections(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, NothingToPrint,
    ::testing::Values(
        NothingCase{"empty_formfeed_file", "", 0, "doc: no pages, nothing printed", ""},
        NothingCase{"pdf_without_pages", pdfWithoutPages(), 1,
                    "morvane: doc: the PDF has no pages; nothing printed", ""},
        NothingCase{"postscript_without_page_comments",
                    "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto "
                    "(one) show showpage\n72 720 moveto (two) show showpage\n",
                    1,
                    "PostScript without page comments (%%Page:), so its pages cannot be told "
                    "apart; print it on one side with lp as one job, or make it again with page "
                    "comments (ps2ps IN OUT does)",
                    "--format=formfeed"}),
    [](const auto& param) { return std::string(param.param.name); });

// One half alone: a single job of that half, in the order a whole run sends it, and no
// question; the backs come after the words that say how the stack must be back in the tray.
TEST_F(PrintPlanRig, OneHalfAloneIsOneJobWithoutAQuestion) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<int> pages;  // 0 for the empty page
        std::string title;
        std::string told;
    };
    const std::vector<Case> cases = {
        {{"--print", "-d", "q", "--only=odd", "doc"}, {1, 3, 5, 7, 9}, "doc (odd pages)", ""},
        {{"--print", "-d", "q", "--face-up", "--only=even", "doc"},
         {0, 8, 6, 4, 2},
         "doc (even pages)",
         "keep it as it lies, printed side up, page 9 on top."},
        {{"--print", "-d", "q", "--pad", "--only=even", "doc"},
         {2, 4, 6, 8, 0},
         "doc (even pages)",
         "Page 9's sheet, now at the bottom, has no page for its back: leave it there; it goes "
         "through last and comes out with its back blank."},
    };
    for (std::size_t run = 0; run < cases.size(); ++run) {
        const Case& c = cases[run];
        TerminalSession term(printing(c.arguments, numberedPages(9)));
        const auto status = term.waitForExit();
        ASSERT_TRUE(status.has_value()) << term.transcript();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
        EXPECT_EQ(term.transcript().find(kQuestion), std::string::npos) << term.transcript();
        ASSERT_TRUE(printer.waitForJobs(run + 1)) << term.transcript();
        EXPECT_EQ(testing::numbersOfPages(printer.jobs()[run]), c.pages) << run;
        const std::vector<PrivateCups::Job> jobs = cups.queuedJobs("q");
        ASSERT_EQ(jobs.size(), run + 1);
        EXPECT_EQ(testing::attributeOf(cups.jobAttributes(jobs[run].id), "job-name"), c.title);
        if (!c.told.empty()) {
            // The words come before the job is sent, as lines the terminal may wrap anywhere.
            std::string shown = term.transcript();
            for (char& byte : shown)
                if (byte == '\r' || byte == '\n') byte = ' ';
            std::string flat;
            for (const char byte : shown)
                if (byte != ' ' || flat.empty() || flat.back() != ' ') flat += byte;
            const std::size_t told = flat.find(c.told);
            EXPECT_NE(told, std::string::npos) << term.transcript();
            EXPECT_LT(told, flat.find("is queued on q")) << term.transcript();
        }
    }
    EXPECT_EQ(printer.jobs().size(), cases.size());
}

// An answer that is neither Enter nor q is told what the answers are in a line, without the whole
// question again, and the next answer counts.
TEST_F(PrintPlanRig, AnUnknownAnswerIsToldTheAnswers) {
    TerminalSession term(printing({"--print", "-d", "q", "doc"}, numberedPages(4)));
    ASSERT_TRUE(term.waitFor([&] {
        return term.transcript().find(kQuestion) != std::string::npos;
    })) << term.transcript();
    term.type("n\r");
    const std::string told = "Answer with Enter to print the backs, or q and Enter to stop: ";
    ASSERT_TRUE(term.waitFor([&] { return term.transcript().find(told) != std::string::npos; }))
        << term.transcript();
    EXPECT_EQ(printer.jobs().size(), 1u);
    term.type("\r");
    ASSERT_TRUE(sheetsAllRight(term));
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value()) << term.transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << term.transcript();
    const std::string& shown = term.transcript();
    const std::size_t block = shown.find("The odd pages are sent");
    ASSERT_NE(block, std::string::npos) << shown;
    EXPECT_EQ(shown.find("The odd pages are sent", block + 1), std::string::npos) << shown;
    ASSERT_TRUE(printer.waitForJobs(2)) << shown;
    EXPECT_EQ(testing::numbersOfPages(printer.jobs()[1]), (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace morvane::e2e

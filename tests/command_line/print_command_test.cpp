// --print from a script with no terminal: the question before the even pages has nowhere to go,
// so nothing is sent, whatever the print service; a dry run asks nothing, needs no terminal and
// sends nothing either.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/hostile_pdfs.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

TEST(PrintCommand, WithoutATerminalIsRefusedBeforeAnythingIsSent) {
    testing::TempDir dir;
    testing::writeFile(dir.file("doc"), "one\ftwo\f");
    const testing::CommandResult result = testing::runCommand(
        {"--print", "-d", "q", "doc"}, dir.path(), {}, {"CUPS_SERVER=" + dir.file("no-such.sock")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("morvane: --print asks on the terminal before the even pages, and "
                               "there is none (/dev/tty: ",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(result.err.find("print service"), std::string::npos) << result.err;
}

// Options that would print backs the question does not describe are refused as any misuse is,
// before a terminal or a print service is looked for.
TEST(PrintCommand, ContradictoryOrdersAreMisuse) {
    testing::TempDir dir;
    testing::writeFile(dir.file("doc"), "one\ftwo\f");
    for (const auto& [arguments, said] :
         {std::pair{std::vector<std::string>{"--print", "--pad", "--reverse-even", "doc"},
                    "give --face-up for a printer that stacks face up"},
          std::pair{std::vector<std::string>{"--print", "--face-down", "--face-up", "doc"},
                    "--face-up and --face-down cannot both be given"},
          std::pair{std::vector<std::string>{"--only=even", "doc", "o", "e"},
                    "--only is for --print"}}) {
        const testing::CommandResult result = testing::runCommand(
            arguments, dir.path(), {}, {"CUPS_SERVER=" + dir.file("no-such.sock")});
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("terminal"), std::string::npos) << result.err;
    }
}

std::vector<std::string> withCups(const testing::PrivateCups& cups) {
    std::vector<std::string> environment = cups.clientSettings();
    return environment;
}

std::string numberedPages(int count) {
    std::string bytes;
    for (int page = 1; page <= count; ++page) bytes += "page " + std::to_string(page) + "\f";
    return bytes;
}

// The plan, from a script: every sheet, the jobs with their pages in the order they would go,
// the type and attributes they would go with, and the words of the question; status 0, and the
// queue and the printer are given nothing.
TEST(PrintCommand, ADryRunShowsThePlanAndSendsNothing) {
    MORVANE_NEEDS_CUPS();
    testing::StandInPrinter printer;
    testing::PrivateCups cups;
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    testing::TempDir dir;
    testing::writeFile(dir.file("doc"), numberedPages(9));
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> inOrder;
        std::string absent;
    };
    for (const Case& c : {
             Case{{"--print", "--dry-run", "-d", "q", "doc"},
                  {"doc: 9 pages on 5 sheets for q; a dry run, nothing is sent\n",
                   "  sheet 1: front page 1, back page 2\n",
                   "  sheet 5: front page 9, back not printed (left over: taken out before the "
                   "backs)\n",
                   "  'doc (odd pages)': 5 pages: 1 3 5 7 9\n",
                   "  'doc (even pages)': 4 pages: 2 4 6 8\n",
                   "  each as application/vnd.cups-raw with outputorder=normal number-up=1 "
                   "sides=one-sided job-sheets=none copies=1\n",
                   "Asked between them:\nThe odd pages are sent: 5 pages on 5 sheets.\n",
                   "turn it over", "Press Enter to print the 4 pages on the backs"},
                  "job "},
             Case{{"--print", "--dry-run", "--face-up", "-d", "q", "doc"},
                  {"  sheet 5: front page 9, back an empty page (left over: it goes through "
                   "first)\n",
                   "  'doc (even pages)': 4 pages and an empty one: empty 8 6 4 2\n", "as it lies"},
                  "turn it over"},
             Case{{"--print", "--dry-run", "--only=even", "--pad", "-d", "q", "doc"},
                  {"  'doc (even pages)': 4 pages and an empty one: 2 4 6 8 empty\n",
                   "  sent as application/vnd.cups-raw",
                   "Told before the even pages:\nThe even pages go now onto the backs of the 5 "
                   "sheets of odd pages printed before",
                   "it goes through last"},
                  "(odd pages)"},
             // A form-feed document's bytes cannot be turned: the stack is, by the other edge.
             Case{{"--print", "--dry-run", "--rotate-backs", "-d", "q", "doc"},
                  {"  'doc (even pages)': 4 pages: 2 4 6 8\n",
                   "Asked between them:\nThe backs must be turned",
                   "the bottom edge of the pages goes in first",
                   "The odd pages are sent: 5 pages on 5 sheets.\n"},
                  "upside down, so that"},
             Case{{"--print", "--dry-run", "--only=odd", "-d", "q", "doc"},
                  {"  'doc (odd pages)': 5 pages: 1 3 5 7 9\n",
                   "  none for the backs: the odd pages alone\n", "  sent as "},
                  "Asked"},
         }) {
        const testing::CommandResult result =
            testing::runCommand(c.arguments, dir.path(), {}, withCups(cups));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::size_t at = 0;
        for (const std::string& words : c.inOrder) {
            at = result.out.find(words, at);
            ASSERT_NE(at, std::string::npos) << words << " in:\n" << result.out;
        }
        EXPECT_EQ(result.out.find(c.absent), std::string::npos) << result.out;
    }
    EXPECT_TRUE(cups.queuedJobs("q").empty());
    EXPECT_TRUE(printer.jobs().empty());
    EXPECT_EQ(printer.connections(), 0u);
}

// A PDF's even pages are turned in the job when asked, or when its wide pages are bound along
// the short edge; the plan says so, under the even job.
TEST(PrintCommand, ADryRunSaysWhenTheEvenPagesAreTurned) {
    MORVANE_NEEDS_CUPS();
    testing::StandInPrinter printer;
    testing::PrivateCups cups;
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    testing::TempDir dir;
    const auto pdf = [](const std::string& mediaBox) {
        return testing::pdf_parts::withTable(
            {{1, testing::pdf_parts::catalog()},
             {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox " + mediaBox + " >>"},
             {3, "<< /Type /Page /Parent 2 0 R >>"},
             {4, "<< /Type /Page /Parent 2 0 R >>"}});
    };
    testing::writeFile(dir.file("tall.pdf"), pdf("[0 0 612 792]"));
    testing::writeFile(dir.file("wide.pdf"), pdf("[0 0 792 612]"));
    const std::string turned = "  its pages turned upside down";
    for (const auto& [arguments, isTurned] :
         {std::pair{std::vector<std::string>{"tall.pdf"}, false},
          std::pair{std::vector<std::string>{"--rotate-backs", "tall.pdf"}, true},
          std::pair{std::vector<std::string>{"wide.pdf"}, true},
          std::pair{std::vector<std::string>{"--rotate-backs", "wide.pdf"}, false}}) {
        std::vector<std::string> given = {"--print", "--dry-run", "-d", "q"};
        given.insert(given.end(), arguments.begin(), arguments.end());
        const testing::CommandResult result =
            testing::runCommand(given, dir.path(), {}, withCups(cups));
        EXPECT_EQ(result.status, 0) << result.err;
        const std::size_t even = result.out.find("(even pages)");
        ASSERT_NE(even, std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(turned, even) != std::string::npos, isTurned)
            << arguments.back() << (arguments.size() > 1 ? " with --rotate-backs" : "") << ":\n"
            << result.out;
        EXPECT_EQ(result.out.find("bottom edge"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(printer.jobs().empty());
}

// The dry run chooses and checks the destination as printing does: a queue that refuses work
// is refused there too.
TEST(PrintCommand, ADryRunChecksTheDestination) {
    MORVANE_NEEDS_CUPS();
    testing::StandInPrinter printer;
    testing::PrivateCups cups;
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(cups.addRawQueue("q", printer.port())) << cups.failure();
    ASSERT_EQ(cups.run({"cupsreject", "-r", "tray out", "q"}).status, 0);
    testing::TempDir dir;
    testing::writeFile(dir.file("doc"), numberedPages(2));
    for (const auto& [destination, said] :
         {std::pair{"q", "morvane: q is not accepting jobs (tray out)"},
          std::pair{"nosuch", "morvane: no printer or class is called nosuch"}}) {
        const testing::CommandResult result = testing::runCommand(
            {"--print", "--dry-run", "-d", destination, "doc"}, dir.path(), {}, withCups(cups));
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(cups.queuedJobs("q").empty());
}

}  // namespace
}  // namespace morvane

// --pages and --copies on the command line: what the outputs hold for form-feed, PDF and
// PostScript documents, and what standard error says of it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/case_names.hpp"
#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/page_texts.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandInput;
using testing::CommandResult;
using testing::eventually;
using testing::readFile;
using testing::runCommand;
using testing::RunningCommand;
using testing::shell;
using testing::TempDir;
using testing::writeFile;

// Runs the command on small numbered documents and compares both outputs, standard error and the
// exit status. Form-feed outputs are compared byte for byte; PDF and PostScript documents are made
// by groff, and their outputs are read back through ghostscript as the numbers on the pages, so
// those tests need both tools. The expected messages hold placeholders, which replaced() fills in
// just before the comparison. The tests outside the tables cover runs that fail or are ended by a
// signal, and check that the outputs are left alone.
const std::string kFive = "p1\fp2\fp3\fp4\fp5";  // the last page without its form feed

struct FormFeedCase {
    std::string title;
    std::vector<std::string> options;
    bool piped;
    // The exact bytes. p5 has no form feed of its own and gets one only where another page follows
    // it in the same output.
    std::string odd;
    std::string even;
    std::string said;  // standard error, "DOC" standing for the document's name
};

void PrintTo(const FormFeedCase& c, std::ostream* out) { *out << c.title; }

std::vector<FormFeedCase> formFeedCases() {
    // Odd and even go by the place in the chosen sequence, not by the document's page numbers:
    // --pages=2-4 puts p2 and p4, the first and third taken, into odd. Two copies of five pages
    // run p1 to p5, an empty page, then p1 to p5 again. That is 11 pages, 6 to odd and 5 to even,
    // and the empty one is the lone form feed after p4. None follows the last copy.
    return {
        {"a range",
         {"--pages=2-4"},
         false,
         "p2\fp4\f",
         "p3\f",
         "DOC: 5 pages, pages 2-4 taken (3 pages): 2 to odd, 1 to even\n"},
        {"one page",
         {"--pages=3"},
         false,
         "p3\f",
         "",
         "DOC: 5 pages, page 3 taken (1 page): 1 to odd, 0 to even\n"},
        {"ranges to the end",
         {"--pages=1,4-"},
         false,
         "p1\fp5",
         "p4\f",
         "DOC: 5 pages, pages 1,4-5 taken (3 pages): 2 to odd, 1 to even\n"},
        {"a range past the end",
         {"--pages=2-9"},
         false,
         "p2\fp4\f",
         "p3\fp5",
         "morvane: warning: DOC has 5 pages: --pages=2-9 taken as 2-5\n"
         "DOC: 5 pages, pages 2-5 taken (4 pages): 2 to odd, 2 to even\n"},
        // Each copy of an odd count ends with an empty page, and the second begins on a front.
        {"two copies",
         {"--copies=2"},
         false,
         "p1\fp3\fp5\fp1\fp3\fp5",
         "p2\fp4\f\fp2\fp4\f",
         "DOC: 5 pages, 2 copies: 6 to odd, 5 to even\n"},
        {"copies of a range, reversed",
         {"-n", "2", "--pages=2-5", "--reverse-even"},
         false,
         "p2\fp4\fp2\fp4\f",
         "p5\fp3\fp5\fp3\f",
         "DOC: 5 pages, pages 2-5 taken (4 pages), 2 copies: 4 to odd, 4 to even\n"},
        {"copies from a pipe",
         {"--pages=2-", "-n2"},
         true,
         "p2\fp4\fp2\fp4\f",
         "p3\fp5\fp3\fp5",
         "standard input: 5 pages, pages 2-5 taken (4 pages), 2 copies: 4 to odd, 4 to even\n"},
        {"sheet numbers",
         {"--number-sheets", "--pages=1-2"},
         false,
         "p1\f",
         "p2\f",
         "morvane: DOC: warning: --number-sheets: a form-feed document's bytes cannot carry "
         "sheet numbers; split without them\n"
         "DOC: 5 pages, pages 1-2 taken (2 pages): 1 to odd, 1 to even\n"},
        // Read once from the pipe: the reversed even pages come from the file of those chosen.
        {"a range from a pipe, reversed",
         {"--pages=1-4", "--reverse-even"},
         true,
         "p1\fp3\f",
         "p4\fp2\f",
         "standard input: 5 pages, pages 1-4 taken (4 pages): 2 to odd, 2 to even\n"},
        // The document has form feeds, though the page taken has none.
        {"the last page alone",
         {"--pages=5"},
         false,
         "p5",
         "",
         "DOC: 5 pages, page 5 taken (1 page): 1 to odd, 0 to even\n"},
        {"without a selection",
         {},
         false,
         "p1\fp3\fp5",
         "p2\fp4\f",
         "DOC: 5 pages, 3 to odd, 2 to even\n"},
    };
}

std::string replaced(std::string text, const std::string& what, const std::string& by) {
    // Searches from the start again after each replacement, so the new text must not contain the
    // old one, or the loop would never end.
    for (std::size_t at; (at = text.find(what)) != std::string::npos;)
        text.replace(at, what.size(), by);
    return text;
}

class ChosenFormFeedPages : public ::testing::TestWithParam<FormFeedCase> {};

TEST_P(ChosenFormFeedPages, HoldTheSequenceAndAreSaid) {
    const FormFeedCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("d.prn"), kFive);
    // A temporary directory of the test's own, so that anything left behind is seen at the end,
    // whatever else the machine keeps in its usual one.
    std::filesystem::create_directory(dir.file("tmp"));
    std::vector<std::string> arguments = {c.piped ? "-" : "d.prn", "odd", "even"};
    // The options come after the file names here and before them in the tests below, so both
    // orders are exercised.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CommandInput input;
    if (c.piped) input.piped = kFive;
    const CommandResult result =
        runCommand(arguments, dir.path(), input, {"TMPDIR=" + dir.file("tmp")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir.file("odd")), c.odd);
    EXPECT_EQ(readFile(dir.file("even")), c.even);
    // The rows read from a pipe have no DOC in their text, and the replacement leaves them
    // unchanged.
    EXPECT_EQ(result.err, replaced(c.said, "DOC", "d.prn"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << "a temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, ChosenFormFeedPages, ::testing::ValuesIn(formFeedCases()),
                         testing::ByTitle{});

TEST(ChosenFormFeedPages, NoPageTakenIsAnErrorThatLeavesTheOutputs) {
    // Each range begins after page 5, so nothing is left once they are cut to the document.
    for (const std::string pages : {"7-", "6,9-12"}) {
        SCOPED_TRACE(pages);
        TempDir dir;
        writeFile(dir.file("d.prn"), kFive);
        // Old contents make an early opening visible: an output truncated before the selection is
        // checked would read back empty.
        writeFile(dir.file("odd"), "old odd");
        writeFile(dir.file("even"), "old even");
        const CommandResult result =
            runCommand({"--pages=" + pages, "d.prn", "odd", "even"}, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "morvane: d.prn has 5 pages: --pages=" + pages + " takes none\n");
        EXPECT_EQ(readFile(dir.file("odd")), "old odd");
        EXPECT_EQ(readFile(dir.file("even")), "old even");
    }
}

bool toolsPresent() {
    // groff can be installed without its PDF device, so the device's description file is looked
    // for as well as the program.
    return shell("command -v groff && test -e /usr/share/groff/current/font/devpdf/DESC").status ==
               0 &&
           testing::ghostscriptAvailable();
}

#define NEEDS_DOCUMENT_TOOLS() MORVANE_NEEDS(toolsPresent(), "groff or ghostscript")

enum class Kind { Pdf, PostScript };

struct KindNames {
    std::string suffix;
    std::string format;
};

KindNames namesOf(Kind kind) {
    return kind == Kind::Pdf ? KindNames{".pdf", "PDF"} : KindNames{".ps", "PostScript"};
}

// A document of numbered pages, made by groff in `dir`.
std::string numberedDocument(const TempDir& dir, Kind kind, int pages) {
    const std::string name = "doc" + namesOf(kind).suffix;
    writeFile(dir.file("doc.ms"), testing::numberedSource(pages));
    // The paper is given twice because the macros and the output driver each have a setting of
    // their own, and the two have to agree.
    shell("cd '" + dir.path().string() + "' && groff -ms -T " + (kind == Kind::Pdf ? "pdf" : "ps") +
          " -dpaper=a4 -P-pa4 doc.ms > " + name + " 2>/dev/null");
    return name;
}

// The number each page of an output says, 0 for an empty page, as ghostscript renders them.
std::vector<int> pagesSaid(const std::string& path) {
    std::vector<int> numbers;
    std::string why;
    const std::vector<std::string> texts = testing::pageTextsOf(readFile(path), &why);
    // EXPECT and not ASSERT, which returns without a value and so cannot be used in a function
    // that returns one.
    EXPECT_FALSE(texts.empty()) << why;
    for (const std::string& text : texts) {
        const std::vector<int> said = testing::numbersSaidOn(text);
        // An empty page is entered as 0 instead of being left out, so that the pages after it keep
        // their places.
        numbers.push_back(said.empty() ? 0 : said.front());
    }
    return numbers;
}

struct PagedCase {
    std::string title;
    Kind kind;
    std::vector<std::string> options;
    std::vector<int> odd;
    // 0 stands for an empty page. Pages 2 to 4 in two copies run 2, 3, 4, empty, 2, 3, 4, so odd
    // gets 2, 4, 2, 4 and even gets 3, 0, 3.
    std::vector<int> even;
    std::string said;  // "DOC" the document, "FMT" its format, "SFX" the outputs' suffix
};

void PrintTo(const PagedCase& c, std::ostream* out) { *out << c.title; }

std::vector<PagedCase> pagedCases() {
    std::vector<PagedCase> cases;
    for (const Kind kind : {Kind::Pdf, Kind::PostScript}) {
        // Put in front of each title, as both formats go through the same cases and would
        // otherwise share their names.
        const std::string name = namesOf(kind).format;
        // Of 7 pages 2, 3, 4, 6 and 7 are taken; the first, third and fifth of these go to odd,
        // which makes 2, 4, 7.
        cases.push_back({name + " ranges",
                         kind,
                         {"--pages=2-4,6-"},
                         {2, 4, 7},
                         {3, 6},
                         "DOC: FMT, 7 pages, pages 2-4,6-7 taken (5 pages): 3 to oddSFX, 2 to "
                         "evenSFX\n"});
        cases.push_back({name + " a range past the end",
                         kind,
                         {"--pages=5-9"},
                         {5, 7},
                         {6},
                         "morvane: warning: DOC has 7 pages: --pages=5-9 taken as 5-7\n"
                         "DOC: FMT, 7 pages, pages 5-7 taken (3 pages): 2 to oddSFX, 1 to "
                         "evenSFX\n"});
        // A page taken twice: the copies rely on the splitter writing each as a page of its own.
        cases.push_back({name + " copies",
                         kind,
                         {"--pages=2-4", "--copies=2"},
                         {2, 4, 2, 4},
                         {3, 0, 3},
                         "DOC: FMT, 7 pages, pages 2-4 taken (3 pages), 2 copies: 4 to oddSFX, 3 "
                         "to evenSFX\n"});
    }
    return cases;
}

class ChosenPagedPages : public ::testing::TestWithParam<PagedCase> {};

TEST_P(ChosenPagedPages, HoldTheSequenceAndAreSaid) {
    NEEDS_DOCUMENT_TOOLS();
    const PagedCase& c = GetParam();
    const KindNames names = namesOf(c.kind);
    TempDir dir;
    const std::string document = numberedDocument(dir, c.kind, 7);
    std::vector<std::string> arguments = {document, "odd" + names.suffix, "even" + names.suffix};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CommandResult result = runCommand(arguments, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pagesSaid(dir.file("odd" + names.suffix)), c.odd);
    EXPECT_EQ(pagesSaid(dir.file("even" + names.suffix)), c.even);
    // None of the texts put in contains another placeholder, so the order of the replacements does
    // not matter.
    EXPECT_EQ(result.err, replaced(replaced(replaced(c.said, "DOC", document), "FMT", names.format),
                                   "SFX", names.suffix));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChosenPagedPages, ::testing::ValuesIn(pagedCases()),
                         testing::ByTitle{});

TEST(ChosenPagedPages, NoPageTakenIsAnErrorThatLeavesTheOutputs) {
    NEEDS_DOCUMENT_TOOLS();
    for (const Kind kind : {Kind::Pdf, Kind::PostScript}) {
        SCOPED_TRACE(namesOf(kind).format);
        TempDir dir;
        const std::string document = numberedDocument(dir, kind, 7);
        writeFile(dir.file("odd"), "old odd");
        writeFile(dir.file("even"), "old even");
        const CommandResult result =
            runCommand({"--pages=8-", document, "odd", "even"}, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "morvane: " + document + " has 7 pages: --pages=8- takes none\n");
        EXPECT_EQ(readFile(dir.file("odd")), "old odd");
        EXPECT_EQ(readFile(dir.file("even")), "old even");
    }
}

// Whether the process holds a file in `directory` open: the chosen pages' file, which has no
// name there.
bool holdsAFileIn(pid_t pid, const std::string& directory) {
    // The process may end or close a descriptor while this looks. With an error_code these calls
    // give an end iterator or an empty path instead of throwing, and the answer is then no.
    std::error_code failed;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failed)) {
        // For a file without a name Linux shows its former path with " (deleted)" after it, which
        // is why only the beginning is compared.
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        // The slash keeps a neighbour whose name merely begins the same from matching.
        if (target.rfind(directory + "/", 0) == 0) return true;
    }
    return false;
}

TEST(ChosenFormFeedPages, TermWhileThePagesAreReadLeavesTheOutputsAsTheyWere) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("tmp"));
    writeFile(dir.file("odd"), "old odd");
    writeFile(dir.file("even"), "old even");
    RunningCommand command({"--pages=2-", "-n", "2", "-", "odd", "even"}, dir.path().string(),
                           false, {"TMPDIR=" + dir.file("tmp")});
    // The pipe stays open after these three pages, so the command is still waiting for more when
    // the signal comes.
    command.feed("one\ftwo\fthree\f");
    // Waits until the command has taken all the input and has its temporary file open. A signal
    // sent earlier might come before there was anything to clean up, and the test would show
    // nothing.
    ASSERT_TRUE(eventually(
        [&] { return command.unread() == 0 && holdsAFileIn(command.pid(), dir.file("tmp")); }));
    command.signal(SIGTERM);
    const CommandResult result = command.finish();
    // No ending signal means that the command caught SIGTERM and exited by itself; 143 is 128 plus
    // 15, the signal's number.
    EXPECT_EQ(result.signal, 0) << "ended by the signal's default action";
    EXPECT_EQ(result.status, 143);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir.file("odd")), "old odd");
    EXPECT_EQ(readFile(dir.file("even")), "old even");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
}

// The chosen pages' file goes where TMPDIR says; where it cannot be made, the error names it.
TEST(ChosenFormFeedPages, InAMissingTmpdirIsAnErrorThatNamesIt) {
    TempDir dir;
    writeFile(dir.file("d.prn"), kFive);
    const std::string missing = dir.file("no-such-dir");
    const CommandResult result =
        runCommand({"--pages=2-", "d.prn", "odd", "even"}, dir.path(), {}, {"TMPDIR=" + missing});
    EXPECT_EQ(result.status, 1);
    // The X's are the template's own, still unfilled because no file could be made.
    EXPECT_EQ(result.err, "morvane: " + missing + "/morvane-XXXXXX: Path not found\n");
    // Neither output existed before the run, and nothing of the document may have reached them.
    EXPECT_EQ(readFile(dir.file("odd")), "");
    EXPECT_EQ(readFile(dir.file("even")), "");
}

}  // namespace
}  // namespace morvane

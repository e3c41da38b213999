// PDF and PostScript documents on the command line, made by groff at test time and checked with
// the tools a user would check them with: qpdf, pdftotext, and the page comments of PostScript.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "command_run.hpp"
#include "support/case_names.hpp"
#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandResult;
using testing::eventually;
using testing::readFile;
using testing::runCommand;
using testing::RunningCommand;
using testing::TempDir;
using testing::writeFile;

using testing::numbersOfPdfPages;
using testing::shell;
using Shell = testing::ShellRun;

bool toolsPresent() {
    return shell(
               "command -v groff && command -v qpdf && command -v pdftotext && "
               "test -e /usr/share/groff/current/font/devpdf/DESC")
               .status == 0;
}

#define NEEDS_DOCUMENT_TOOLS() MORVANE_NEEDS(toolsPresent(), "groff, qpdf or poppler-utils")

enum class Kind { Pdf, PostScript };

// Documents made once for the whole run: groff -ms, each page saying its number.
class Documents {
public:
    static Documents& all() {
        static Documents documents;
        return documents;
    }

    // extra: more lines of groff before the first page (document information).
    std::string make(Kind kind, int pages, const std::string& paper = "a4",
                     const std::string& extra = "") {
        const std::string key = std::to_string(static_cast<int>(kind)) + "-" +
                                std::to_string(pages) + "-" + paper + "-" +
                                std::to_string(std::hash<std::string>{}(extra));
        if (auto made = made_.find(key); made != made_.end()) return made->second;
        const std::string source = testing::numberedSource(pages, extra);
        const std::string input = dir_.file(key + ".ms");
        writeFile(input, source);
        const std::string output = dir_.file(key + (kind == Kind::Pdf ? ".pdf" : ".ps"));
        const std::string device = kind == Kind::Pdf ? "pdf" : "ps";
        shell("groff -ms -T " + device + " -dpaper=" + paper + " -P-p" + paper + " " + input +
              " > " + output + " 2>/dev/null");
        made_[key] = output;
        return output;
    }

private:
    TempDir dir_;
    std::map<std::string, std::string> made_;
};

// The page numbers on each page of a PDF, in order; 0 for a page without text.
std::vector<int> pdfPages(const std::string& path) { return numbersOfPdfPages(path); }

int pdfPageCount(const std::string& path) {
    const Shell count = shell("qpdf --show-npages '" + path + "' 2>/dev/null");
    return count.status == 0 ? std::stoi(count.out) : -1;
}

bool qpdfChecks(const std::string& path) {
    return shell("qpdf --check '" + path + "' >/dev/null 2>&1").status == 0;
}

// A PostScript output as its comments tell it: each page's ordinal and the number its text says
// (0 for the empty page), and the count of %%Pages: comments that give a number.
struct PostScriptPages {
    std::vector<int> ordinals;
    std::vector<int> says;
    std::vector<int> counts;  // every %%Pages: N
};

PostScriptPages postScriptPages(const std::string& path) {
    PostScriptPages found;
    std::ifstream in(path);
    static const std::regex kPage("^%%Page: (\\S+) ([0-9]+)\\s*$");
    static const std::regex kCount("^%%Pages: ([0-9]+)");
    static const std::regex kSays("\\(This is page ([0-9]+) of");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, kPage)) {
            found.ordinals.push_back(std::stoi(match[2]));
            found.says.push_back(0);
        } else if (std::regex_search(line, match, kCount)) {
            found.counts.push_back(std::stoi(match[1]));
        } else if (std::regex_search(line, match, kSays) && !found.says.empty()) {
            found.says.back() = std::stoi(match[1]);
        }
    }
    return found;
}

// The pages each output must hold, by the numbers they say (0 the empty page).
std::vector<int> expectedPages(int pages, bool even, bool reverseEven, bool pad) {
    std::vector<int> held;
    for (int page = even ? 2 : 1; page <= pages; page += 2) held.push_back(page);
    if (even && pad && pages % 2 == 1) held.push_back(0);
    if (even && reverseEven) std::reverse(held.begin(), held.end());
    return held;
}

std::vector<int> counting(std::size_t count) {
    std::vector<int> ordinals(count);
    for (std::size_t i = 0; i < count; ++i) ordinals[i] = static_cast<int>(i + 1);
    return ordinals;
}

using PagedCase = std::tuple<Kind, int, bool, bool>;  // kind, pages, --reverse-even, --pad

class PagedDocuments : public ::testing::TestWithParam<PagedCase> {};

TEST_P(PagedDocuments, SplitByTheirPagesIntoValidDocuments) {
    NEEDS_DOCUMENT_TOOLS();
    const auto [kind, pages, reverseEven, pad] = GetParam();
    const std::string document = Documents::all().make(kind, pages);
    const std::string suffix = kind == Kind::Pdf ? ".pdf" : ".ps";
    TempDir dir;
    std::vector<std::string> arguments = {document, "odd" + suffix, "even" + suffix};
    if (reverseEven) arguments.push_back("--reverse-even");
    if (pad) arguments.push_back("--pad");
    const CommandResult result = runCommand(arguments, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;

    const auto odd = expectedPages(pages, false, reverseEven, pad);
    const auto even = expectedPages(pages, true, reverseEven, pad);
    const bool padded = pad && pages % 2 == 1;
    const std::string format = kind == Kind::Pdf ? "PDF" : "PostScript";
    EXPECT_EQ(result.err, document + ": " + format + ", " + std::to_string(pages) +
                              (pages == 1 ? " page, " : " pages, ") +
                              std::to_string((pages + 1) / 2) + " to odd" + suffix + ", " +
                              std::to_string(pages / 2) + (padded ? " and an empty one" : "") +
                              " to even" + suffix + "\n");
    for (const auto& [name, wanted] : {std::pair{"odd" + suffix, odd}, {"even" + suffix, even}}) {
        const std::string path = dir.file(name);
        if (kind == Kind::Pdf) {
            EXPECT_TRUE(qpdfChecks(path)) << name;
            EXPECT_EQ(pdfPageCount(path), static_cast<int>(wanted.size())) << name;
            EXPECT_EQ(pdfPages(path), wanted) << name;
        } else {
            const PostScriptPages found = postScriptPages(path);
            EXPECT_EQ(found.says, wanted) << name;
            EXPECT_EQ(found.ordinals, counting(wanted.size())) << name;
            EXPECT_EQ(found.counts, std::vector<int>{static_cast<int>(wanted.size())}) << name;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "a temporary file stays behind";
}

std::string pagedCaseName(const ::testing::TestParamInfo<PagedCase>& info) {
    const auto [kind, pages, reverseEven, pad] = info.param;
    return std::string(kind == Kind::Pdf ? "pdf" : "postscript") + "_" + std::to_string(pages) +
           (reverseEven ? "_reversed" : "") + (pad ? "_padded" : "");
}

INSTANTIATE_TEST_SUITE_P(Documents, PagedDocuments,
                         ::testing::Combine(::testing::Values(Kind::Pdf, Kind::PostScript),
                                            ::testing::Values(1, 2, 9, 200), ::testing::Bool(),
                                            ::testing::Bool()),
                         pagedCaseName);

// "x1 y1 x2 y2" of a PDF page's media box, as pdfinfo gives it.
std::string mediaBox(const std::string& path, int page) {
    const std::string number = std::to_string(page);
    const Shell info =
        shell("pdfinfo -box -f " + number + " -l " + number + " '" + path + "' 2>/dev/null");
    static const std::regex kBox("MediaBox:\\s+([-0-9. ]+)");
    std::smatch box;
    return std::regex_search(info.out, box, kBox) ? std::string(box[1]) : "";
}

// The empty page is as large as the document's last page, whatever size the others have.
TEST(PagedDocuments, ThePadPageHasTheLastPagesSize) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    const std::string a4 = Documents::all().make(Kind::Pdf, 2, "a4");
    const std::string letter = Documents::all().make(Kind::Pdf, 1, "letter");
    ASSERT_EQ(
        shell("qpdf --empty --pages '" + a4 + "' '" + letter + "' -- " + dir.file("mixed.pdf"))
            .status,
        0);
    ASSERT_NE(mediaBox(dir.file("mixed.pdf"), 1), mediaBox(dir.file("mixed.pdf"), 3));
    for (bool reverseEven : {false, true}) {
        std::vector<std::string> arguments = {"--pad", "mixed.pdf", "odd.pdf", "even.pdf"};
        if (reverseEven) arguments.insert(arguments.begin(), "--reverse-even");
        ASSERT_EQ(runCommand(arguments, dir.path()).status, 0);
        const int blank = reverseEven ? 1 : 2;
        EXPECT_EQ(pdfPages(dir.file("even.pdf")),
                  (reverseEven ? std::vector<int>{0, 2} : std::vector<int>{2, 0}));
        EXPECT_EQ(mediaBox(dir.file("even.pdf"), blank), mediaBox(dir.file("mixed.pdf"), 3));
        EXPECT_TRUE(qpdfChecks(dir.file("even.pdf")));
    }
}

// A PDF's document information dictionary as qpdf shows it, "<< /Title (...) ... >>"; empty
// when it has none.
std::string informationOf(const std::string& path) {
    const std::string trailer = shell("qpdf --show-object=trailer '" + path + "' 2>/dev/null").out;
    static const std::regex kInfo("/Info ([0-9]+) ([0-9]+) R");
    std::smatch info;
    if (!std::regex_search(trailer, info, kInfo)) return "";
    return shell("qpdf --show-object=" + std::string(info[1]) + "," + std::string(info[2]) + " '" +
                 path + "' 2>/dev/null")
        .out;
}

// Strings (title, author) and names (/Trapped /True, which groff writes for a pdfmark) alike.
TEST(PagedDocuments, CarryTheDocumentInformationOver) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    const std::string document =
        Documents::all().make(Kind::Pdf, 3, "a4",
                              ".pdfinfo /Title Both Sides\n.pdfinfo /Author A. Writer\n"
                              ".pdfmark /Trapped /True /DOCINFO\n");
    ASSERT_NE(informationOf(document).find("/Trapped /True"), std::string::npos)
        << informationOf(document);
    ASSERT_EQ(runCommand({document, "odd.pdf", "even.pdf"}, dir.path()).status, 0);
    for (const char* output : {"odd.pdf", "even.pdf"}) {
        const std::string info = shell(std::string("pdfinfo ") + dir.file(output)).out;
        EXPECT_NE(info.find("Title:           Both Sides"), std::string::npos) << info;
        EXPECT_NE(info.find("Author:          A. Writer"), std::string::npos) << info;
        const std::string dictionary = informationOf(dir.file(output));
        EXPECT_NE(dictionary.find("/Title (Both Sides)"), std::string::npos) << dictionary;
        EXPECT_NE(dictionary.find("/Trapped /True"), std::string::npos) << dictionary;
    }
}

// A password that guards only against changes, not against reading, is no obstacle to the split.
TEST(PagedDocuments, AnOwnerPasswordAloneIsNoObstacle) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    ASSERT_EQ(shell("qpdf --encrypt '' owner 256 -- '" + Documents::all().make(Kind::Pdf, 9) +
                    "' " + dir.file("guarded.pdf"))
                  .status,
              0);
    const CommandResult result = runCommand({"guarded.pdf", "odd.pdf", "even.pdf"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pdfPages(dir.file("odd.pdf")), (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_TRUE(qpdfChecks(dir.file("even.pdf")));
}

// A PDF read from a pipe is copied aside first, and split as one read from a file; so is one
// whose writer sends "%PD" and only later the rest: the format is told from all of its mark,
// however many reads bring it.
TEST(PagedDocuments, FromStandardInputAreSplitAsFromAFile) {
    NEEDS_DOCUMENT_TOOLS();
    ::signal(SIGPIPE, SIG_IGN);
    const std::string bytes = readFile(Documents::all().make(Kind::Pdf, 9));
    for (const std::size_t first : {bytes.size(), std::size_t{3}}) {
        TempDir dir;
        RunningCommand command({"-", "odd.pdf", "even.pdf"}, dir.path().string(), false,
                               {"TMPDIR=" + dir.path().string()});
        command.feed(bytes.substr(0, first));
        if (first < bytes.size()) {
            // Once the command has the first bytes, a pause long enough that the read waiting
            // for more gives up and returns them alone; on a slow machine the rest may still
            // come in the same read, and the split must be the same either way.
            eventually([&] { return command.unread() == 0; });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            command.feed(bytes.substr(first));
        }
        command.closeInput();
        const CommandResult result = command.finish();
        ASSERT_EQ(result.status, 0) << first << " bytes first: " << result.err;
        EXPECT_EQ(result.err, "standard input: PDF, 9 pages, 5 to odd.pdf, 4 to even.pdf\n")
            << first << " bytes first";
        EXPECT_EQ(pdfPages(dir.file("odd.pdf")), (std::vector<int>{1, 3, 5, 7, 9}));
        EXPECT_EQ(pdfPages(dir.file("even.pdf")), (std::vector<int>{2, 4, 6, 8}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// --format overrides what the first bytes say: a PDF as form feeds is cut at its bytes 12, as
// before this program knew PDF; a text file as PDF is refused.
TEST(PagedDocuments, FormatGivenOverridesTheFirstBytes) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    const std::string document = Documents::all().make(Kind::Pdf, 9);
    const std::string bytes = readFile(document);
    const CommandResult asBytes =
        runCommand({"--format=formfeed", document, "odd", "even"}, dir.path());
    ASSERT_EQ(asBytes.status, 0) << asBytes.err;
    EXPECT_EQ(asBytes.err.find("PDF,"), std::string::npos) << asBytes.err;
    EXPECT_EQ(readFile(dir.file("odd")).size() + readFile(dir.file("even")).size(), bytes.size());

    writeFile(dir.file("text"), "page one\fpage two\f");
    const CommandResult asPdf = runCommand({"--format=pdf", "text", "odd", "even"}, dir.path());
    EXPECT_EQ(asPdf.status, 1);
    EXPECT_NE(asPdf.err.find("morvane: text: not a PDF that can be read"), std::string::npos)
        << asPdf.err;
}

// Existing outputs are replaced as a whole: their permissions stay, and a symbolic link stays a
// link to the file that now holds the pages.
TEST(PagedDocuments, ReplaceOutputsKeepingTheirModeAndLinks) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    const std::string document = Documents::all().make(Kind::Pdf, 2);
    writeFile(dir.file("odd.pdf"), "old");
    ::chmod(dir.file("odd.pdf").c_str(), 0640);
    std::filesystem::create_directory(dir.file("elsewhere"));
    writeFile(dir.file("elsewhere/even.pdf"), "old");
    std::filesystem::create_symlink("elsewhere/even.pdf", dir.file("even.pdf"));
    ASSERT_EQ(runCommand({document, "odd.pdf", "even.pdf"}, dir.path()).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("odd.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("even.pdf")));
    EXPECT_EQ(pdfPages(dir.file("elsewhere/even.pdf")), std::vector<int>{2});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("elsewhere")),
                            std::filesystem::directory_iterator()),
              1);
}

// What a document that cannot be split looks like, and a word of what is said about it.
struct UnsplittableCase {
    const char* name;
    std::function<void(const TempDir&, const std::string& path)> make;
    std::vector<std::string> options;
    std::string said;
};
void PrintTo(const UnsplittableCase& c, std::ostream* out) { *out << c.name; }

std::vector<UnsplittableCase> unsplittableCases() {
    const auto pdf = [] { return readFile(Documents::all().make(Kind::Pdf, 9)); };
    return {
        {"damaged",
         [](const TempDir&, const std::string& path) {
             writeFile(path, "%PDF-1.4\nnothing of a PDF follows\n");
         },
         {},
         "not a PDF that can be read ("},
        {"truncated",
         [pdf](const TempDir&, const std::string& path) { writeFile(path, pdf().substr(0, 4000)); },
         {},
         "it seems cut short"},
        // Its start and its end (the cross-reference table, the trailer, %%EOF) are as they
        // were, so it is damaged, not cut short: the reason goes straight on to the remedy.
        {"damaged in its body with its end intact",
         [pdf](const TempDir&, const std::string& path) {
             std::string bytes = pdf();
             const std::size_t body = bytes.find('\n') + 1;
             const std::size_t table = bytes.rfind("\nxref\n") + 1;
             bytes.replace(body, table - body, table - body, 'x');
             writeFile(path, bytes);
         },
         {},
         "); make the PDF again from its source"},
        {"encrypted with a user password",
         [](const TempDir&, const std::string& path) {
             shell("qpdf --encrypt secret owner 256 -- '" + Documents::all().make(Kind::Pdf, 9) +
                   "' '" + path + "'");
         },
         {},
         "the PDF is encrypted and opens only with its password; make a copy without the "
         "password first"},
        {"postscript without page comments",
         [](const TempDir&, const std::string& path) {
             writeFile(path,
                       "%!PS-Adobe-3.0\n/Times-Roman findfont 12 scalefont setfont\n"
                       "72 72 moveto (one) show showpage\n"
                       "72 72 moveto (two) show showpage\n");
         },
         {},
         "PostScript without page comments (%%Page:), so its pages cannot be told apart; give "
         "--format=formfeed"},
        {"any document given as postscript",
         [](const TempDir&, const std::string& path) { writeFile(path, "one\ftwo\f"); },
         {"--format=postscript"},
         "PostScript without page comments"},
    };
}

class Unsplittable : public ::testing::TestWithParam<UnsplittableCase> {};

TEST_P(Unsplittable, EndWithTheirReasonAndLeaveTheOutputsAsTheyWere) {
    NEEDS_DOCUMENT_TOOLS();
    const UnsplittableCase& c = GetParam();
    TempDir dir;
    c.make(dir, dir.file("doc"));
    writeFile(dir.file("odd"), "the old odd pages");
    writeFile(dir.file("even"), "the old even pages");
    std::vector<std::string> arguments = c.options;
    for (const char* name : {"doc", "odd", "even"}) arguments.push_back(name);
    const CommandResult result = runCommand(arguments, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("morvane: doc: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(readFile(dir.file("odd")), "the old odd pages");
    EXPECT_EQ(readFile(dir.file("even")), "the old even pages");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3)
        << "a temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, Unsplittable, ::testing::ValuesIn(unsplittableCases()),
                         [](const auto& param) { return testing::caseName(param.param.name); });

// Damage that qpdf can mend (a wrong cross-reference offset) is one warning line of ours, then
// the split; nothing of the library's own reaches standard error.
TEST(PagedDocuments, RepairableDamageIsOneWarningThenTheSplit) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    std::string bytes = readFile(Documents::all().make(Kind::Pdf, 9));
    bytes = bytes.substr(0, bytes.rfind("startxref")) + "startxref\n999\n%%EOF\n";
    writeFile(dir.file("doc.pdf"), bytes);
    const CommandResult result = runCommand({"doc.pdf", "odd.pdf", "even.pdf"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string warning = "morvane: doc.pdf: warning: damaged PDF, repaired to split it: ";
    ASSERT_EQ(result.err.rfind(warning, 0), 0u) << result.err;
    const std::string summary = "doc.pdf: PDF, 9 pages, 5 to odd.pdf, 4 to even.pdf\n";
    EXPECT_EQ(result.err.substr(result.err.find('\n') + 1), summary) << result.err;
    EXPECT_TRUE(qpdfChecks(dir.file("odd.pdf")));
    EXPECT_EQ(pdfPages(dir.file("even.pdf")), (std::vector<int>{2, 4, 6, 8}));
}

// Whatever a document's name holds reaches the terminal quoted, as every name does.
TEST(PagedDocuments, NamesInTheSummaryAreQuoted) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    std::filesystem::copy_file(Documents::all().make(Kind::Pdf, 2), dir.file("my doc.pdf"));
    const CommandResult result =
        runCommand({"my doc.pdf", "odd\x1b[2J.pdf", "even.pdf"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "'my doc.pdf': PDF, 2 pages, 1 to 'odd'$'\\033''[2J.pdf', 1 to even.pdf\n");
}

// Two outputs of one name are one file, though neither exists yet: refused, nothing made.
TEST(PagedDocuments, OneMissingNameForBothOutputsIsRefused) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    std::filesystem::copy_file(Documents::all().make(Kind::Pdf, 2), dir.file("doc.pdf"));
    const CommandResult result = runCommand({"doc.pdf", "out.pdf", "./out.pdf"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvane: out.pdf and ./out.pdf are the same file\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// One missing name in two directories is two files, and both are made.
TEST(PagedDocuments, OneMissingNameInTwoDirectoriesIsTwoFiles) {
    NEEDS_DOCUMENT_TOOLS();
    TempDir dir;
    std::filesystem::copy_file(Documents::all().make(Kind::Pdf, 9), dir.file("doc.pdf"));
    std::filesystem::create_directory(dir.file("a"));
    std::filesystem::create_directory(dir.file("b"));
    const CommandResult result = runCommand({"doc.pdf", "a/out.pdf", "b/out.pdf"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "doc.pdf: PDF, 9 pages, 5 to a/out.pdf, 4 to b/out.pdf\n");
    EXPECT_EQ(pdfPages(dir.file("a/out.pdf")), (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_EQ(pdfPages(dir.file("b/out.pdf")), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_TRUE(qpdfChecks(dir.file("a/out.pdf")));
    EXPECT_TRUE(qpdfChecks(dir.file("b/out.pdf")));
}

// A disk that fills up under the outputs, as a shared one does: a small tmpfs of the command's
// own (in a mount namespace) holds the old outputs, and the new ones do not fit beside them.
// The old ones stay as they were, the half-written ones go, and the error says Disk full.
TEST(PagedDocuments, AFullDiskLeavesTheOutputsAsTheyWere) {
    NEEDS_DOCUMENT_TOOLS();
    MORVANE_NEEDS(::geteuid() == 0 && shell("command -v unshare").status == 0,
                  "root, to mount a small tmpfs");
    for (const Kind kind : {Kind::Pdf, Kind::PostScript}) {
        TempDir dir;
        const std::string suffix = kind == Kind::Pdf ? ".pdf" : ".ps";
        std::filesystem::copy_file(Documents::all().make(kind, 2000), dir.file("doc" + suffix));
        std::filesystem::create_directory(dir.file("disk"));
        // After the split, the script shows the status and what the disk holds.
        const std::string script =
            "mount -t tmpfs -o size=96k morvane-test disk || exit 125\n"
            "printf 'the old odd pages' > disk/odd" +
            suffix +
            "\n"
            "printf 'the old even pages' > disk/even" +
            suffix +
            "\n"
            "\"$0\" \"$@\"; echo \"status $?\"\n"
            "cat disk/odd" +
            suffix + "; echo; cat disk/even" + suffix + "; echo; ls -A disk\n";
        testing::CommandInput input;
        input.wrapper = {"/usr/bin/unshare", "-m", "/bin/sh", "-c", script};
        const CommandResult result = runCommand(
            {"doc" + suffix, "disk/odd" + suffix, "disk/even" + suffix}, dir.path(), input);
        if (result.status == 125 || (result.status != 0 && result.out.empty())) {
            if (testing::inContinuousIntegration())
                FAIL() << "cannot mount a tmpfs: " << result.err;
            GTEST_SKIP() << "mounting a tmpfs is refused here";
        }
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "status 1\nthe old odd pages\nthe old even pages\neven" + suffix +
                                  "\nodd" + suffix + "\n");
        EXPECT_EQ(result.err, "morvane: disk/odd" + suffix + ": Disk full\n");
    }
}

// The pid of the traced command: strace's only child.
pid_t tracedChild(pid_t strace) {
    const std::string children = readFile("/proc/" + std::to_string(strace) + "/task/" +
                                          std::to_string(strace) + "/children");
    return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
}

std::vector<std::string> temporariesIn(const TempDir& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind(".morvane-", 0) == 0)
            found.push_back(entry.path().filename());
    return found;
}

// SIGTERM while a long PDF is being written: the outputs that were there stay as they were, and
// the half-written ones go. Each read of the document is slowed, so that the signal surely lands
// while both are being written.
TEST(PagedDocuments, TermInTheMiddleLeavesTheOutputsAsTheyWere) {
    NEEDS_DOCUMENT_TOOLS();
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    TempDir dir;
    std::filesystem::copy_file(Documents::all().make(Kind::Pdf, 2000), dir.file("doc.pdf"));
    writeFile(dir.file("odd.pdf"), "the old odd pages");
    writeFile(dir.file("even.pdf"), "the old even pages");
    RunningCommand command({"doc.pdf", "odd.pdf", "even.pdf"}, dir.path().string(), false, {},
                           {testing::kStrace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=pread64",
                            "-e", "inject=pread64:delay_enter=20000"});
    ASSERT_TRUE(eventually([&] { return temporariesIn(dir).size() == 2; }));
    ASSERT_TRUE(eventually([&] {
        for (const std::string& name : temporariesIn(dir))
            if (std::filesystem::file_size(dir.file(name)) > 0) return true;
        return false;
    })) << "the split never began to write";
    const pid_t traced = tracedChild(command.pid());
    ASSERT_GT(traced, 0);
    ASSERT_EQ(::kill(traced, SIGTERM), 0);
    const CommandResult result = command.finish();
    EXPECT_EQ(result.status, 143) << result.err;
    EXPECT_EQ(testing::withoutTracersLines(result.err), "");
    EXPECT_EQ(readFile(dir.file("odd.pdf")), "the old odd pages");
    EXPECT_EQ(readFile(dir.file("even.pdf")), "the old even pages");
    EXPECT_TRUE(temporariesIn(dir).empty());
}

// The permissions of a new output that cannot be set, for the odd file or for the even one after
// the odd one's temporary is made: the error names that output, the old outputs stay as they were
// and no temporary stays behind.
TEST(PagedDocuments, PermissionsThatCannotBeSetLeaveTheOutputsAsTheyWere) {
    NEEDS_DOCUMENT_TOOLS();
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    for (const auto& [when, failing] : {std::pair{"1", "odd.ps"}, std::pair{"2", "even.ps"}}) {
        SCOPED_TRACE(failing);
        TempDir dir;
        std::filesystem::copy_file(Documents::all().make(Kind::PostScript, 9), dir.file("doc.ps"));
        writeFile(dir.file("odd.ps"), "the old odd pages");
        writeFile(dir.file("even.ps"), "the old even pages");
        testing::CommandInput input;
        input.wrapper = {testing::kStrace,
                         "-f",
                         "-qq",
                         "-o",
                         "/dev/null",
                         "-e",
                         "trace=fchmod",
                         "-e",
                         std::string("inject=fchmod:error=EPERM:when=") + when};
        const CommandResult result = runCommand({"doc.ps", "odd.ps", "even.ps"}, dir.path(), input);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "morvane: " + std::string(failing) +
                                  ": Path/File access error (Operation not permitted)\n");
        EXPECT_EQ(readFile(dir.file("odd.ps")), "the old odd pages");
        EXPECT_EQ(readFile(dir.file("even.ps")), "the old even pages");
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace morvane

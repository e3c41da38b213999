// The command line as scripts use it, through the real binary.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "command_run.hpp"
#include "support/case_names.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandInput;
using testing::CommandResult;
using testing::eventually;
using testing::modelSplit;
using testing::readFile;
using testing::runCommand;
using testing::RunningCommand;
using testing::TempDir;
using testing::writeFile;

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

// The progress line as a terminal shows it.
const std::regex kProgressShown("\rmorvane: [0-9.]+ (B|KiB), [0-9.]+ (B|KiB|MiB)/s\x1b\\[K");

// Feeds a running split of standard input two pages of 1001 bytes, the second only once the split
// has lasted past the half second after which a progress line may appear, and waits until the
// second is in the even file. A terminal's progress line has been drawn by then, if any is.
::testing::AssertionResult feedPastTheHalfSecond(RunningCommand& command, const TempDir& dir,
                                                 const std::string& odd, const std::string& even) {
    const std::string page = std::string(1000, 'p') + "\f";
    command.feed(page);
    if (!eventually([&] { return sizeOf(dir.file(odd)) == page.size(); }))
        return ::testing::AssertionFailure() << "the first page never reached " << odd;
    // The command was running before its first page was in its file.
    const auto running = std::chrono::steady_clock::now();
    eventually([&] {
        return std::chrono::steady_clock::now() - running > std::chrono::milliseconds(600);
    });
    command.feed(page);
    if (!eventually([&] { return sizeOf(dir.file(even)) == page.size(); }))
        return ::testing::AssertionFailure() << "the second page never reached " << even;
    return ::testing::AssertionSuccess();
}

std::string randomDocument(std::size_t size, std::size_t shortest, std::size_t longest,
                           unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pageLength(shortest, longest);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string document;
    while (document.size() < size) {
        const std::size_t length = pageLength(random);
        for (std::size_t i = 1; i < length; ++i) {
            char value = static_cast<char>(byte(random));
            document += value == '\f' ? 'x' : value;
        }
        document += '\f';
    }
    document.resize(size);
    return document;
}

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes + bytes;
}

// --- the split against the model --------------------------------------------------------------

struct DocumentCase {
    const char* title;
    std::string document;
};

std::vector<DocumentCase> documentCases() {
    return {
        {"empty", ""},
        {"no form feed", "one page that never ends"},
        {"form feed first", "\fthe rest"},
        {"form feed last", "one\ftwo\fthree\f"},
        {"two form feeds in a row", "first\f\fthird"},
        {"four pages, the last without its form feed", "a\fb\fc\fd"},
        {"all 256 byte values", allByteValues()},
        {"pages across blocks", randomDocument(3 << 20, 1, 700 * 1024, 5)},
        {"many short pages", randomDocument(1 << 20, 1, 80, 6)},
    };
}

enum class From { File, Pipe };
struct SplitCase {
    DocumentCase document;
    From from;
    bool reverseEven;
    bool pad;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.document.title; }

std::vector<SplitCase> splitCases() {
    std::vector<SplitCase> cases;
    for (const DocumentCase& document : documentCases())
        for (From from : {From::File, From::Pipe})
            for (bool reverseEven : {false, true})
                for (bool pad : {false, true}) cases.push_back({document, from, reverseEven, pad});
    return cases;
}

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, WritesThePagesTheModelSays) {
    const SplitCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("doc.prn"), c.document.document);
    // Longer files before: the split cuts them after their last page.
    writeFile(dir.file("odd.prn"), std::string(4 << 20, 'o'));
    writeFile(dir.file("even.prn"), std::string(100, 'e'));
    std::vector<std::string> arguments;
    if (c.reverseEven) arguments.push_back("--reverse-even");
    if (c.pad) arguments.push_back("--pad");
    arguments.push_back(c.from == From::File ? "doc.prn" : "-");
    arguments.push_back("odd.prn");
    arguments.push_back("even.prn");
    CommandInput input;
    if (c.from == From::Pipe) input.piped = c.document.document;

    const CommandResult result =
        runCommand(arguments, dir.path(), input, {"TMPDIR=" + dir.file("")});

    const auto expected = modelSplit(c.document.document, c.reverseEven, c.pad);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readFile(dir.file("odd.prn")) == expected.odd) << "odd pages differ";
    EXPECT_TRUE(readFile(dir.file("even.prn")) == expected.even) << "even pages differ";
    const bool padded = c.pad && expected.pages % 2 == 1;
    std::string summary =
        (c.from == From::File ? "doc.prn: " : "standard input: ") + std::to_string(expected.pages) +
        (expected.pages == 1 ? " page, " : " pages, ") + std::to_string((expected.pages + 1) / 2) +
        " to odd.prn, " + std::to_string(expected.pages / 2) + (padded ? " and an empty one" : "") +
        " to even.prn\n";
    if (c.document.document.find('\f') == std::string::npos && expected.pages > 0)
        summary += "morvane: " + std::string(c.from == From::File ? "doc.prn" : "standard input") +
                   ": no form feed: the whole document went to odd.prn as page 1 (PostScript and "
                   "PDF files have none)\n";
    EXPECT_EQ(result.err, summary);
    EXPECT_EQ(result.out, "");
    // A copy of standard input leaves nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}

INSTANTIATE_TEST_SUITE_P(Documents, CommandLineSplit, ::testing::ValuesIn(splitCases()),
                         [](const auto& param) {
                             std::string name = testing::caseName(param.param.document.title);
                             name += param.param.from == From::File ? "_file" : "_pipe";
                             if (param.param.reverseEven) name += "_reversed";
                             if (param.param.pad) name += "_padded";
                             return name;
                         });

TEST(CommandLineNames, AreUsedExactlyAsGiven) {
    TempDir dir;
    writeFile(dir.file("Doc.prn"), "1\f2\f");
    // Device names of the full-screen program, lower case and code page 437 bytes are file names.
    const CommandResult result =
        runCommand({"-q", "--", "Doc.prn", "lpt1:", "Even\x82*?"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir.file("lpt1:")), "1\f");
    EXPECT_EQ(readFile(dir.file("Even\x82*?")), "2\f");
}

TEST(CommandLineNames, DashDashLetsANameStartWithADash) {
    TempDir dir;
    writeFile(dir.file("-doc"), "a\fb");
    const CommandResult result = runCommand({"-q", "--", "-doc", "-odd", "-even"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir.file("-odd")), "a\f");
    EXPECT_EQ(readFile(dir.file("-even")), "b");
}

TEST(CommandLineSplit, DocumentPastTwoGibibytesIsSplitWhole) {
    TempDir dir;
    const std::string doc = dir.file("big");
    {
        std::ofstream out(doc, std::ios::binary);
        out.seekp((std::streamoff{1} << 31) + 10);
        out << "x\fend";
    }
    const CommandResult result = runCommand({"big", "/dev/null", "/dev/null"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "big: 2 pages, 1 to /dev/null, 1 to /dev/null\n");
}

// --- errors and statuses ----------------------------------------------------------------------

struct ErrorCase {
    const char* title;
    std::vector<std::string> arguments;
    int status;
    std::string err;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.title; }

constexpr const char* kUsage =
    "Usage: morvane [OPTION]... DOCUMENT ODD EVEN\n"
    "  or:  morvane --print [-d DESTINATION] [OPTION]... DOCUMENT\n"
    "  or:  morvane --setup [--show | --forget] [-d DESTINATION] [OPTION]...\n"
    "Try 'morvane --help' for more information.\n";

std::vector<ErrorCase> errorCases() {
    return {
        {"missing document", {"nope.prn", "odd", "even"}, 1, "morvane: nope.prn: File not found\n"},
        {"missing directory of the document",
         {"no/doc.prn", "odd", "even"},
         1,
         "morvane: no/doc.prn: Path not found\n"},
        {"missing directory of an output",
         {"doc.prn", "out/odd.prn", "even"},
         1,
         "morvane: out/odd.prn: Path not found\n"},
        {"directory as the document",
         {"dir", "odd", "even"},
         1,
         "morvane: dir: Path/File access error (Is a directory)\n"},
        {"pipe as an output",
         {"doc.prn", "odd", "fifo"},
         1,
         "morvane: fifo: Bad record number (Illegal seek)\n"},
        {"full device as an output",
         {"doc.prn", "/dev/full", "even"},
         1,
         "morvane: /dev/full: Disk full\n"},
        {"document as its own output with reversed even pages",
         {"--reverse-even", "doc.prn", "odd", "doc.prn"},
         1,
         "morvane: doc.prn and doc.prn are the same file\n"},
        {"unknown long option",
         {"--bogus", "a", "b", "c"},
         2,
         std::string("morvane: unknown option '--bogus'\n") + kUsage},
        {"unknown short option",
         {"-qz", "a", "b", "c"},
         2,
         std::string("morvane: unknown option -- 'z'\n") + kUsage},
        {"value for an option without one",
         {"--pad=yes", "a", "b", "c"},
         2,
         std::string("morvane: option '--pad' takes no value\n") + kUsage},
        {"two names", {"a", "b"}, 2, std::string("morvane: missing EVEN\n") + kUsage},
        {"four names",
         {"a", "b", "c", "d"},
         2,
         std::string("morvane: one name too many: 'd'\n") + kUsage},
        {"standard input as an output",
         {"a", "-", "c"},
         2,
         std::string("morvane: ODD cannot be '-': only the document is read from standard "
                     "input\n") +
             kUsage},
    };
}

class CommandLineErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineErrors, SayWhatAndEndWithTheirStatus) {
    const ErrorCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("doc.prn"), "page one\fpage two\f");
    std::filesystem::create_directory(dir.file("dir"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const CommandResult result = runCommand(c.arguments, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(dir.file("doc.prn")), "page one\fpage two\f");
    EXPECT_FALSE(std::filesystem::exists(dir.file("nope.prn"))) << "a missing document is made";
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineErrors, ::testing::ValuesIn(errorCases()),
                         testing::ByTitle{});

// An output that is the document, or ODD the same file as EVEN, is refused before a byte is
// written, however the names lead to the one file; the files stay as they were, and an output
// that was missing is not left behind.
struct SameFileCase {
    const char* title;
    std::vector<std::string> names;  // document, odd, even
    std::string first, second;       // the two names the refusal gives
};

void PrintTo(const SameFileCase& c, std::ostream* out) { *out << c.title; }

class CommandLineSameFiles
    : public ::testing::TestWithParam<std::tuple<SameFileCase, bool /* reverse even */>> {};

TEST_P(CommandLineSameFiles, AreRefusedAndLeaveEveryFileAsItWas) {
    const auto& [c, reverseEven] = GetParam();
    TempDir dir;
    writeFile(dir.file("doc"), "one\ftwo\fthree");
    writeFile(dir.file("o"), "old odd");
    ASSERT_EQ(::link(dir.file("doc").c_str(), dir.file("doc-link").c_str()), 0);
    ASSERT_EQ(::symlink("doc", dir.file("doc-symlink").c_str()), 0);
    ASSERT_EQ(::link(dir.file("o").c_str(), dir.file("o-link").c_str()), 0);
    const auto before = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files[entry.path().filename().string()] = readFile(entry.path().string());
        return files;
    };
    const auto filesBefore = before();
    std::vector<std::string> arguments = c.names;
    if (reverseEven) arguments.insert(arguments.begin(), "--reverse-even");
    const CommandResult result = runCommand(arguments, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvane: " + c.first + " and " + c.second + " are the same file\n");
    EXPECT_EQ(before(), filesBefore) << "a file was changed, made or removed";
}

INSTANTIATE_TEST_SUITE_P(
    Names, CommandLineSameFiles,
    ::testing::Combine(
        ::testing::Values(
            SameFileCase{"document_as_odd", {"doc", "doc", "e"}, "doc", "doc"},
            SameFileCase{"document_as_even", {"doc", "x", "doc"}, "doc", "doc"},
            SameFileCase{"odd_as_even_both_missing", {"doc", "x", "x"}, "x", "x"},
            SameFileCase{"odd_as_even", {"doc", "o", "o"}, "o", "o"},
            SameFileCase{
                "document_through_a_hard_link", {"doc", "doc-link", "e"}, "doc", "doc-link"},
            SameFileCase{"document_through_a_symbolic_link",
                         {"doc", "x", "doc-symlink"},
                         "doc",
                         "doc-symlink"},
            SameFileCase{"odd_as_even_through_a_hard_link", {"doc", "o", "o-link"}, "o", "o-link"}),
        ::testing::Bool()),
    [](const auto& p) {
        return std::string(std::get<0>(p.param).title) + (std::get<1>(p.param) ? "_reversed" : "");
    });

// A PDF of two empty pages, its cross-reference table as a writer of PDF makes it.
std::string twoPagePdf() {
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::string table = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string offset = std::to_string(pdf.size());
        table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t tableAt = pdf.size();
    return pdf + table + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
}

// A document of each format that the command line splits, of two pages.
struct FormatCase {
    const char* format;
    std::string document;
    std::string summary;  // of its split into odd and even
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.format; }

std::vector<FormatCase> formatCases() {
    return {
        {"form_feed", "one\ftwo\f", "doc: 2 pages, 1 to odd, 1 to even\n"},
        {"pdf", twoPagePdf(), "doc: PDF, 2 pages, 1 to odd, 1 to even\n"},
        {"postscript",
         "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\nshowpage\n%%Page: 2 2\n"
         "showpage\n%%Trailer\n%%EOF\n",
         "doc: PostScript, 2 pages, 1 to odd, 1 to even\n"},
    };
}

class CommandLineSymlinks : public ::testing::TestWithParam<FormatCase> {};

// A symbolic link that leads nowhere, as another user may leave one in a shared directory, is
// not written through, whatever the document's format: the file it points at is never made. The
// same document, split into plain names, splits.
TEST_P(CommandLineSymlinks, ADanglingOneAsAnOutputIsRefused) {
    {
        TempDir dir;
        writeFile(dir.file("doc"), GetParam().document);
        const CommandResult plain = runCommand({"doc", "odd", "even"}, dir.path());
        ASSERT_EQ(plain.err, GetParam().summary) << "the document does not split as it is";
    }
    for (const bool asEven : {false, true}) {
        TempDir dir;
        writeFile(dir.file("doc"), GetParam().document);
        std::filesystem::create_directory(dir.file("victim"));
        ASSERT_EQ(::symlink(dir.file("victim/new").c_str(), dir.file("out").c_str()), 0);
        const CommandResult result =
            runCommand(asEven ? std::vector<std::string>{"doc", "odd", "out"}
                              : std::vector<std::string>{"doc", "out", "even"},
                       dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "morvane: out: not writing through dangling symlink\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("victim/new")));
        EXPECT_FALSE(std::filesystem::exists(dir.file(asEven ? "odd" : "even")));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CommandLineSymlinks, ::testing::ValuesIn(formatCases()),
                         [](const auto& param) { return std::string(param.param.format); });

// What a line on standard error may hold besides printable text: its line ends, and the progress
// line's own return to the line start and erase. A name's controls may not be among it: C0, DEL
// and C1 (U+0080 to U+009F, in UTF-8 0xC2 then 0x80 to 0x9F), which terminals act on too.
bool holdsOnlyPrintableText(std::string text) {
    for (const std::string_view own : {"\x1b[K", "\r", "\n"})
        for (std::size_t at; (at = text.find(own)) != std::string::npos;)
            text.erase(at, own.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto value = static_cast<unsigned char>(text[at]);
        if (value < 32 || value == 127) return false;
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        if (value == 0xC2 && next >= 0x80 && next < 0xA0) return false;
    }
    return true;
}

// Names that hold terminal controls (C0, and C1 such as the one-character CSI), a line end, a
// byte that is not UTF-8 and blanks, through every line the command writes: each shows its names
// quoted as the shell would, never raw.
TEST(CommandLineNames, AreQuotedInEveryLine) {
    const std::string clear = "\x1b[2J\x1b[H";
    const std::string title = "\x1b]2;PWNED\x07";
    const std::string csiClear =
        "\xc2\x9b"
        "2J";
    const std::string odd = "odd" + title + csiClear + ".txt";
    const std::string even = "ev en\n" + clear + "\xff.txt";
    struct Line {
        const char* what;
        std::vector<std::string> arguments;
        std::string piped;
        std::string err;
    };
    const std::vector<Line> lines = {
        {"error",
         {"no\xffsuch" + clear + csiClear, odd, even},
         "",
         "morvane: 'no'$'\\377''such'$'\\033''[2J'$'\\033''[H'$'\\302\\233''2J': File not "
         "found\n"},
        {"empty name", {"", odd, even}, "", "morvane: '': File not found\n"},
        {"usage",
         {"doc", odd, even, "extra" + title + csiClear},
         "",
         "morvane: one name too many: 'extra'$'\\033'']2;PWNED'$'\\a\\302\\233''2J'\n"},
        {"summary",
         {"doc", odd, even},
         "",
         "doc: 2 pages, 1 to 'odd'$'\\033'']2;PWNED'$'\\a\\302\\233''2J.txt', 1 to 'ev "
         "en'$'\\n\\033''[2J'$'\\033''[H'$'\\377''.txt'\n"},
        {"warning",
         {"-", odd, even},
         "no form feed",
         "standard input: 1 page, 1 to 'odd'$'\\033'']2;PWNED'$'\\a\\302\\233''2J.txt', 0 to 'ev "
         "en'$'\\n\\033''[2J'$'\\033''[H'$'\\377''.txt'\n"
         "morvane: standard input: no form feed: the whole document went to "
         "'odd'$'\\033'']2;PWNED'$'\\a\\302\\233''2J.txt' as page 1 (PostScript and PDF files have "
         "none)\n"},
    };
    for (const Line& line : lines) {
        TempDir dir;
        writeFile(dir.file("doc"), "one\ftwo\f");
        CommandInput input;
        if (!line.piped.empty()) input.piped = line.piped;
        const CommandResult result = runCommand(line.arguments, dir.path(), input);
        EXPECT_TRUE(holdsOnlyPrintableText(result.err)) << line.what << ": " << result.err;
        if (std::string(line.what) == "usage") {
            EXPECT_EQ(result.err.substr(0, line.err.size()), line.err) << line.what;
        } else {
            EXPECT_EQ(result.err, line.err) << line.what;
        }
    }
    // The progress line on a terminal, and the summary after it.
    TempDir dir;
    RunningCommand command({"-", odd, even}, dir.path(), true, {"TERM=xterm"});
    ASSERT_TRUE(feedPastTheHalfSecond(command, dir, odd, even));
    ASSERT_TRUE(
        eventually([&] { return std::regex_search(command.shownSoFar(), kProgressShown); }));
    command.closeInput();
    const CommandResult result = command.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(holdsOnlyPrintableText(result.err)) << result.err;
    EXPECT_NE(result.err.find(" to 'odd'$'\\033'']2;PWNED'$'\\a\\302\\233''2J.txt'"),
              std::string::npos)
        << result.err;
}

// A limit on file sizes stops a write part way, as a full disk does: each output then holds
// exactly what copying one byte at a time would have left in it.
struct LimitCase {
    const char* title;
    std::size_t limit;
    bool reverseEven;
    std::string failing;  // the output named in the error
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.title; }

class CommandLineFileLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CommandLineFileLimit, LeavesExactlyTheBytesBeforeTheFailingOne) {
    const LimitCase& c = GetParam();
    std::string document;
    for (int i = 0; i < 400; ++i)
        document += std::string(i % 2 == 0 ? 1201 : 3001, static_cast<char>('a' + i % 26)) + "\f";
    TempDir dir;
    writeFile(dir.file("doc"), document);
    std::vector<std::string> arguments = {"doc", "odd", "even"};
    if (c.reverseEven) arguments.insert(arguments.begin(), "--reverse-even");
    CommandInput input;
    input.fileSizeLimit = static_cast<long>(c.limit);
    const CommandResult result = runCommand(arguments, dir.path(), input);

    const auto whole = modelSplit(document, c.reverseEven, false);
    std::string odd, even;
    if (c.reverseEven) {
        odd = whole.odd.substr(0, c.limit);
        if (whole.odd.size() <= c.limit) even = whole.even.substr(0, c.limit);
    } else {
        bool toOdd = true;
        for (char byte : document) {
            std::string& target = toOdd ? odd : even;
            if (target.size() == c.limit) break;
            target += byte;
            if (byte == '\f') toOdd = !toOdd;
        }
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvane: " + c.failing + ": Bad record number (File too large)\n");
    EXPECT_TRUE(readFile(dir.file("odd")) == odd) << sizeOf(dir.file("odd")) << " odd bytes";
    EXPECT_TRUE(readFile(dir.file("even")) == even) << sizeOf(dir.file("even")) << " even bytes";
}

INSTANTIATE_TEST_SUITE_P(Limits, CommandLineFileLimit,
                         ::testing::Values(LimitCase{"inside_an_even_page", 100'000, false, "even"},
                                           LimitCase{"past_the_first_block", 310'000, false,
                                                     "even"},
                                           LimitCase{"odd_pages_reversed", 200'000, true, "odd"},
                                           LimitCase{"even_pages_reversed", 500'000, true, "even"}),
                         [](const auto& param) { return std::string(param.param.title); });

// The copy of standard input that the running command holds open in `directory`, and how much it
// holds: found through the command's descriptors, since it has no name there (made without one,
// or with its name removed as soon as it is made).
struct Spool {
    std::string path;  // where it was made, as the system names it
    std::uintmax_t size = 0;
};

std::optional<Spool> spoolOf(pid_t pid, const std::string& directory) {
    std::error_code failed;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, failed)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        static const std::string kGone = " (deleted)";
        if (failed || target.rfind(directory + "/", 0) != 0 ||
            target.find('/', directory.size() + 1) != std::string::npos ||
            target.size() < kGone.size() ||
            target.compare(target.size() - kGone.size(), kGone.size(), kGone) != 0)
            continue;
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0) continue;
        return Spool{target, static_cast<std::uintmax_t>(info.st_size)};
    }
    return std::nullopt;
}

// An early end leaves in each output exactly the pages and bytes written before it, and ends as
// the program itself, with status 143, not by the signal's default action.
TEST(CommandLineSignals, TermEndsWith143AndAnExactPrefix) {
    for (bool reverseEven : {false, true}) {
        TempDir dir;
        std::vector<std::string> arguments = {"-", "odd", "even"};
        if (reverseEven) arguments.insert(arguments.begin(), "--reverse-even");
        RunningCommand command(arguments, dir.path(), false, {"TMPDIR=" + dir.path().string()});
        const std::string fed = "one\ftwo\fthree\ffour";
        command.feed(fed);
        if (reverseEven) {
            // The copy of standard input holds what was fed, in TMPDIR, with no name there.
            std::optional<Spool> spool;
            ASSERT_TRUE(eventually([&] {
                spool = spoolOf(command.pid(), dir.path().string());
                return spool && spool->size == fed.size();
            }));
        } else {
            const auto expected = modelSplit(fed, false, false);
            ASSERT_TRUE(eventually([&] {
                return sizeOf(dir.file("odd")) == expected.odd.size() &&
                       sizeOf(dir.file("even")) == expected.even.size();
            }));
        }
        command.signal(SIGTERM);
        const CommandResult result = command.finish();
        EXPECT_EQ(result.signal, 0) << "ended by the signal's default action";
        EXPECT_EQ(result.status, 143);
        EXPECT_EQ(result.err, "");
        if (reverseEven) {
            EXPECT_EQ(readFile(dir.file("odd")), "");
            EXPECT_EQ(readFile(dir.file("even")), "");
        } else {
            EXPECT_EQ(readFile(dir.file("odd")), "one\fthree\f");
            EXPECT_EQ(readFile(dir.file("even")), "two\ffour");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2)
            << "the copy of standard input stays behind";
    }
}

// TMPDIR names where the copy of standard input goes; one that is missing is an error naming it,
// before anything is written.
TEST(CommandLineSpool, InAMissingTmpdirIsAnErrorThatNamesIt) {
    TempDir dir;
    CommandInput input;
    input.piped = "one\ftwo\f";
    const std::string missing = dir.file("no-such-dir");
    const CommandResult result = runCommand({"--reverse-even", "-", "odd", "even"}, dir.path(),
                                            input, {"TMPDIR=" + missing});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "morvane: " + missing + "/morvane-XXXXXX: Path not found\n");
    EXPECT_EQ(readFile(dir.file("odd")), "");
    EXPECT_EQ(readFile(dir.file("even")), "");
}

// --- what standard error shows -----------------------------------------------------------------

// A split of three pages from a stream that lasts past the half second after which the progress
// line may appear: the second page is fed only after it, and the third once the second is in its
// file (and, on a terminal, once the line is shown).
CommandResult slowSplit(bool stderrOnTerminal) {
    TempDir dir;
    // A terminal that can erase a line, whatever the tests themselves run under.
    RunningCommand command({"-", "odd", "even"}, dir.path(), stderrOnTerminal, {"TERM=xterm"});
    EXPECT_TRUE(feedPastTheHalfSecond(command, dir, "odd", "even"));
    if (stderrOnTerminal) {
        EXPECT_TRUE(
            eventually([&] { return std::regex_search(command.shownSoFar(), kProgressShown); }));
    }
    command.feed(std::string(1000, 'p') + "\f");
    command.closeInput();
    return command.finish();
}

TEST(CommandLineProgress, IsShownOnATerminalAndErasedBeforeTheSummary) {
    const CommandResult result = slowSplit(true);
    EXPECT_EQ(result.status, 0);
    // The terminal turns each line end into CR LF.
    EXPECT_TRUE(std::regex_search(result.err, kProgressShown)) << result.err;
    const std::string end = "\r\x1b[Kstandard input: 3 pages, 2 to odd, 1 to even\r\n";
    ASSERT_GE(result.err.size(), end.size());
    EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end);
}

TEST(CommandLineProgress, IsAbsentWhenStandardErrorIsAPipe) {
    const CommandResult result = slowSplit(false);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "standard input: 3 pages, 2 to odd, 1 to even\n");
}

TEST(CommandLineQuiet, WritesNothingButLeavesTheSplit) {
    TempDir dir;
    writeFile(dir.file("doc"), "no form feed here");
    const CommandResult result = runCommand({"doc", "--quiet", "odd", "even"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir.file("odd")), "no form feed here");
}

// --- help and version --------------------------------------------------------------------------

TEST(CommandLineHelp, ListsEveryOptionOnStandardOutput) {
    TempDir dir;
    for (const char* asked : {"--help", "-h", "--he"}) {
        const CommandResult result = runCommand({asked, "ignored"}, dir.path());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("Usage: morvane [OPTION]... DOCUMENT ODD EVEN\n", 0), 0u);
        for (const char* option : {"-q, --quiet", "--reverse-even", "--pad", "-h, --help",
                                   "-V, --version", "face up", "face down", "$TMPDIR", "LPT1:"})
            EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

TEST(CommandLineVersion, IsTheProjectsVersion) {
    TempDir dir;
    EXPECT_TRUE(std::regex_match(MORVANE_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    for (const char* asked : {"--version", "-V"}) {
        const CommandResult result = runCommand({asked}, dir.path());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "morvane " MORVANE_VERSION "\n");
        EXPECT_NE(result.out.find("\nCopyright (C) 2026 The MORVANE developers.\n"),
                  std::string::npos);
        EXPECT_NE(result.out.find("\nLicense MIT"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

// Standard output on a full device: a write error on standard error and status 1. Into a pipe
// nobody reads any more it ends quietly, by SIGPIPE, as cat and ls --help do.
TEST(CommandLineHelp, ThatCannotBeWrittenIsAWriteErrorOrAQuietEnd) {
    TempDir dir;
    CommandInput unread;
    unread.outputUnread = true;
    CommandInput full;
    full.outputFile = "/dev/full";
    for (const char* asked : {"--help", "--version"}) {
        SCOPED_TRACE(asked);
        const CommandResult onFull = runCommand({asked}, dir.path(), full);
        EXPECT_EQ(onFull.status, 1);
        EXPECT_EQ(onFull.err, "morvane: write error: No space left on device\n");
        const CommandResult intoClosed = runCommand({asked}, dir.path(), unread);
        EXPECT_EQ(intoClosed.signal, SIGPIPE);
        EXPECT_EQ(intoClosed.err, "");
    }
}

// A terminal that cannot erase a line gets no progress line, only the summary.
TEST(CommandLineProgress, IsAbsentOnADumbTerminal) {
    TempDir dir;
    RunningCommand command({"-", "odd", "even"}, dir.path(), true, {"TERM=dumb"});
    ASSERT_TRUE(feedPastTheHalfSecond(command, dir, "odd", "even"));
    command.closeInput();
    const CommandResult result = command.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "standard input: 2 pages, 1 to odd, 1 to even\r\n");
}

}  // namespace
}  // namespace morvane

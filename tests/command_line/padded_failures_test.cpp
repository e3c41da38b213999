// The empty page of --pad when the write of it, or of the even pages around it, fails: the even
// file holds the bytes before the failing one and its old bytes after it, nothing cut; so does the
// odd file where the failure ends the split of both (forward), and it is complete where its pass
// ended before the reversed even pages were written.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/case_names.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandInput;
using testing::readFile;
using testing::runCommand;
using testing::TempDir;
using testing::writeFile;

// Three pages: the odd file gets 21 bytes, the even one 31, and --pad adds a form feed to it.
const std::string kDocument =
    std::string(10, 'a') + "\f" + std::string(30, 'b') + "\f" + std::string(10, 'c');
const std::string kOldOdd(200, 'y');
const std::string kOldEven(500, 'x');

struct PadCase {
    const char* title;
    bool reverseEven;
    long fileSizeLimit;       // RLIMIT_FSIZE, or -1
    bool failFirstEvenWrite;  // the even file's first write fails (strace), or not
    std::string odd;          // what each file holds afterwards
    std::string even;
    std::string line;
};

void PrintTo(const PadCase& c, std::ostream* out) { *out << c.title; }

std::vector<PadCase> padCases() {
    const std::string evenPage = std::string(30, 'b') + "\f";
    const std::string oddPages = std::string(10, 'a') + "\f" + std::string(10, 'c');
    return {
        // The limit falls just after the even page: only the form feed of the pad goes over it.
        {"the pad itself fails", false, 31, false, oddPages + kOldOdd.substr(21),
         evenPage + kOldEven.substr(31), "morvane: even: Bad record number (File too large)\n"},
        {"reversed, inside the even page after the pad", true, 21, false, oddPages,
         "\f" + evenPage.substr(0, 20) + kOldEven.substr(21),
         "morvane: even: Bad record number (File too large)\n"},
        {"reversed, the write that holds the pad", true, -1, true, oddPages, kOldEven,
         "morvane: even: Device I/O error\n"},
    };
}

class PaddedFailure : public ::testing::TestWithParam<PadCase> {};

TEST_P(PaddedFailure, LeavesTheOldBytesAfterTheFailingOne) {
    const PadCase& c = GetParam();
    if (c.failFirstEvenWrite) MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    TempDir dir;
    writeFile(dir.file("doc"), kDocument);
    writeFile(dir.file("odd"), kOldOdd);
    writeFile(dir.file("even"), kOldEven);
    std::vector<std::string> arguments = {"--pad", "doc", "odd", "even"};
    if (c.reverseEven) arguments.insert(arguments.begin(), "--reverse-even");
    CommandInput input;
    input.fileSizeLimit = c.fileSizeLimit;
    if (c.failFirstEvenWrite) {
        const std::string writes = "write,writev,pwrite64,pwritev,pwritev2";
        input.wrapper = {testing::kStrace,
                         "-qq",
                         "-f",
                         "-o",
                         "/dev/null",
                         "-P",
                         dir.file("even"),
                         "-e",
                         "trace=" + writes,
                         "-e",
                         "inject=" + writes + ":error=EIO:when=1"};
    }
    const testing::CommandResult result = runCommand(arguments, dir.path(), input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.line);
    EXPECT_EQ(readFile(dir.file("odd")), c.odd);
    EXPECT_EQ(readFile(dir.file("even")), c.even);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaddedFailure, ::testing::ValuesIn(padCases()), testing::ByTitle{});

}  // namespace
}  // namespace morvane

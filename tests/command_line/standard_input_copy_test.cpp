// The copy that a document read from standard input is kept in, for a split that reads it at any
// place: it never has a name in $TMPDIR, so nothing of the document is left there, not even when
// removing a name would fail.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandResult;
using testing::runCommand;
using testing::TempDir;

constexpr const char* kDocument =
    "%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n"
    "%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n%%Page: 3 3\nshowpage\n"
    "%%Trailer\n%%EOF\n";

std::size_t pageComments(const std::string& document) {
    std::size_t found = 0;
    for (std::size_t at = document.find("%%Page: "); at != std::string::npos;
         at = document.find("%%Page: ", at + 1))
        ++found;
    return found;
}

TEST(StandardInputCopies, LeaveNothingInTmpdirWhenNoNameCanBeRemoved) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    TempDir dir;
    std::filesystem::create_directory(dir.file("tmp"));
    testing::CommandInput input;
    input.piped = kDocument;
    input.wrapper = {
        testing::kStrace, "-f", "-qq", "-o", "/dev/null", "-e", "inject=unlink,unlinkat:error=EIO"};
    const CommandResult result =
        runCommand({"-", "odd.ps", "even.ps"}, dir.path(), input, {"TMPDIR=" + dir.file("tmp")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "standard input: PostScript, 3 pages, 2 to odd.ps, 1 to even.ps\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
    EXPECT_EQ(pageComments(testing::readFile(dir.file("odd.ps"))), 2u);
    EXPECT_EQ(pageComments(testing::readFile(dir.file("even.ps"))), 1u);
}

}  // namespace
}  // namespace morvane

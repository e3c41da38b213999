// PDF documents made to harm a reader, through the real binary: each ends with status 1 and a line
// that says what it asked for, the old outputs as they were and no temporary file left beside
// them; and a compression bomb never takes the memory it asks for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/case_names.hpp"
#include "support/hostile_pdfs.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct HostileCase {
    std::string title;
    std::function<std::string()> document;
    std::string said;  // in the line after "morvane: doc.pdf: "
};

class HostilePdf : public ::testing::TestWithParam<HostileCase> {};

std::vector<std::string> leftBehind(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind(".morvane-", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST_P(HostilePdf, EndsWithItsLineAndTheOldOutputs) {
    TempDir dir;
    writeFile(dir.file("doc.pdf"), GetParam().document());
    writeFile(dir.file("odd.pdf"), "old odd");
    writeFile(dir.file("even.pdf"), "old even");
    const testing::CommandResult result =
        testing::runCommand({"doc.pdf", "odd.pdf", "even.pdf"}, dir.path());
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.rfind("morvane: doc.pdf: " + GetParam().said, 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(dir.file("odd.pdf")), "old odd");
    EXPECT_EQ(readFile(dir.file("even.pdf")), "old even");
    EXPECT_EQ(leftBehind(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HostilePdf,
    ::testing::Values(
        HostileCase{"a page tree 20000 levels deep", [] { return testing::deepPageTree(20000); },
                    "the PDF's page tree is more than 256 levels deep; "},
        HostileCase{"a page tree 257 levels deep", [] { return testing::deepPageTree(257); },
                    "the PDF's page tree is more than 256 levels deep; "},
        HostileCase{"a page tree that loops", testing::loopingPageTree,
                    "the PDF's page tree reaches one of its nodes twice (a loop); "},
        HostileCase{"a page nested 100000 dictionaries deep",
                    [] { return testing::deepDictionary(100000); },
                    "page 1 of the PDF is damaged beyond repair; "},
        HostileCase{"a page tree that counts 3 pages and holds none",
                    [] { return testing::pagesLost(3); },
                    "the PDF has no pages that can be found; "},
        HostileCase{"one page listed a million and one times",
                    [] { return testing::oneObjectManyPages(1000001); },
                    "the PDF has more than 1000000 pages, the most one split takes; "},
        HostileCase{"ten object streams of 64 MiB",
                    [] { return testing::objectStreamBomb(10, 64 * kMiB); },
                    "its compressed objects decode to more than 512 MiB, "},
        HostileCase{"one object stream of 600 MiB",
                    [] { return testing::objectStreamBomb(1, 600 * kMiB); },
                    "one of its compressed streams decodes to more than 128 MiB, "}),
    testing::ByTitle{});

// Documents within the bounds split as any other: a tree as deep as allowed, object streams that
// decode to less than the bounds, each and all together, and a PDF that has no pages and says so.
TEST(HostilePdfBounds, DocumentsJustWithinSplit) {
    const std::vector<std::pair<std::string, std::string>> documents{
        {"a page tree 255 levels deep", testing::deepPageTree(255)},
        {"four object streams of 120 MiB", testing::objectStreamBomb(4, 120 * kMiB)},
        {"one page listed three times", testing::oneObjectManyPages(3)},
        {"a page tree that counts no pages and holds none", testing::pagesLost(0)}};
    for (const auto& [title, document] : documents) {
        TempDir dir;
        writeFile(dir.file("doc.pdf"), document);
        const testing::CommandResult result =
            testing::runCommand({"doc.pdf", "odd.pdf", "even.pdf"}, dir.path());
        EXPECT_EQ(result.status, 0) << title << ": " << result.err;
        EXPECT_NE(result.err.find("doc.pdf: PDF, "), std::string::npos) << title;
        EXPECT_EQ(leftBehind(dir), std::vector<std::string>{}) << title;
    }
}

// The children of a process, from its main thread's list.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::istringstream listed(readFile("/proc/" + std::to_string(parent) + "/task/" +
                                       std::to_string(parent) + "/children"));
    for (pid_t child = 0; listed >> child;) children.push_back(child);
    return children;
}

// A crash of the PDF library (here a SIGSEGV sent to the process it reads in, whose reads strace
// slows) ends the split with a line: the old outputs stay and no temporary file is left.
TEST(HostilePdfBounds, ACrashOfTheReaderEndsWithALine) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    TempDir dir;
    writeFile(dir.file("doc.pdf"), testing::objectStreamBomb(4, 120 * kMiB));
    writeFile(dir.file("odd.pdf"), "old odd");
    writeFile(dir.file("even.pdf"), "old even");
    testing::RunningCommand command({"doc.pdf", "odd.pdf", "even.pdf"}, dir.path(), false, {},
                                    {testing::kStrace, "-f", "-qq", "-o", "/dev/null", "-e",
                                     "trace=pread64", "-e", "inject=pread64:delay_enter=50000"});
    pid_t reader = -1;
    ASSERT_TRUE(testing::eventually([&] {
        for (const pid_t traced : childrenOf(command.pid()))
            for (const pid_t child : childrenOf(traced)) reader = child;
        return reader > 0;
    })) << "the split started no reader";
    ASSERT_EQ(::kill(reader, SIGSEGV), 0);
    const testing::CommandResult result = command.finish();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err,
              "morvane: doc.pdf: the PDF library failed on it (Segmentation fault); make the PDF "
              "again from its source, or save it anew from a PDF viewer, and split that\n");
    EXPECT_EQ(readFile(dir.file("odd.pdf")), "old odd");
    EXPECT_EQ(readFile(dir.file("even.pdf")), "old even");
    EXPECT_EQ(leftBehind(dir), std::vector<std::string>{});
}

// Memory that runs out while the library reads is the end of the split, however the library took
// it: never a repair, never status 0. Object streams within the bounds, under an address space
// too small for them.
TEST(HostilePdfBounds, RunningOutOfMemoryIsNeverARepair) {
    TempDir dir;
    writeFile(dir.file("doc.pdf"), testing::objectStreamBomb(4, 120 * kMiB));
    writeFile(dir.file("odd.pdf"), "old odd");
    writeFile(dir.file("even.pdf"), "old even");
    for (const long megabytes : {150, 250}) {
        testing::CommandInput input;
        input.wrapper = {"/usr/bin/prlimit", "--as=" + std::to_string(megabytes * 1024 * 1024)};
        const testing::CommandResult result =
            testing::runCommand({"doc.pdf", "odd.pdf", "even.pdf"}, dir.path(), input);
        EXPECT_EQ(result.status, 1) << megabytes << " MiB: " << result.err;
        EXPECT_EQ(result.err, "morvane: Out of memory\n") << megabytes << " MiB";
        EXPECT_EQ(readFile(dir.file("odd.pdf")), "old odd");
        EXPECT_EQ(readFile(dir.file("even.pdf")), "old even");
        EXPECT_EQ(leftBehind(dir), std::vector<std::string>{});
    }
}

// The most memory the program held while it refused a bomb: ru_maxrss of the finished child.
long peakKibibytes(const TempDir& dir, int& status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string document = dir.file("doc.pdf"), odd = dir.file("odd.pdf"),
                      even = dir.file("even.pdf");
    char* argv[] = {const_cast<char*>(MORVANE_BINARY), const_cast<char*>(document.c_str()),
                    const_cast<char*>(odd.c_str()), const_cast<char*>(even.c_str()), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, MORVANE_BINARY, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    struct rusage usage {};
    int waited = 0;
    if (::wait4(child, &waited, 0, &usage) != child) return -1;
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return usage.ru_maxrss;
}

// 4 GiB of zeros in one stream, and in streams of 128 MiB less a little, each just within the
// bound of a stream; a stream's decoded bytes are held twice for a moment.
TEST(HostilePdfBounds, ABombIsRefusedWithinTheBoundOfWhatItDecodes) {
    constexpr long kBoundKibibytes = 2 * 128 * 1024, kMarginKibibytes = 128 * 1024;
    for (const int streams : {1, 33}) {
        TempDir dir;
        writeFile(dir.file("doc.pdf"), testing::objectStreamBomb(streams, 4096 * kMiB / streams));
        int status = -1;
        const long peak = peakKibibytes(dir, status);
        EXPECT_EQ(status, 1) << streams << " streams";
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kBoundKibibytes + kMarginKibibytes) << streams << " streams";
    }
}

}  // namespace
}  // namespace morvane

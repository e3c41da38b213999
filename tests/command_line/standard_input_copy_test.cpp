// The copy that a document read from standard input is kept in, for a split that reads it at any
// place: it never has a name in $TMPDIR, so nothing of the document is left there, not even when
// removing a name would fail.

#include <gtest/gtest.h>

#include <cstdlib>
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

// Calls that the program makes through the C library, made to fail by a library preloaded into
// it: O_TMPFILE refused as a file system without unnamed files refuses it, and, where
// MORVANE_TEST_UNLINK_FAILS is set, every removal of a name.
constexpr const char* kNoUnnamedFiles = R"(#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/types.h>

static int refused(const char* call, const char* path, int flags, va_list more) {
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, call);
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    int fd = refused("open", path, flags, more);
    va_end(more);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    int fd = refused("open64", path, flags, more);
    va_end(more);
    return fd;
}

int unlink(const char* path) {
    if (getenv("MORVANE_TEST_UNLINK_FAILS") != NULL) {
        errno = EIO;
        return -1;
    }
    int (*real)(const char*) = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
    return real(path);
}
)";

// Where the file system has no unnamed files the copy has a name that goes at once; if it cannot
// go, the command ends before any of the document is written into the copy.
TEST(StandardInputCopies, WithoutUnnamedFilesLeaveNoneOfTheDocument) {
    MORVANE_NEEDS(std::system("command -v cc >/dev/null") == 0, "cc, to build a preloaded library");
    TempDir dir;
    testing::writeFile(dir.file("refusing.c"), kNoUnnamedFiles);
    ASSERT_EQ(std::system(("cc -shared -fPIC -o '" + dir.file("refusing.so") + "' '" +
                           dir.file("refusing.c") + "' -ldl")
                              .c_str()),
              0);
    for (const bool unlinkFails : {false, true}) {
        SCOPED_TRACE(unlinkFails ? "the name cannot go" : "the name goes");
        const std::string work = dir.file(unlinkFails ? "kept" : "gone");
        const std::string tmp = work + "/tmp";
        std::filesystem::create_directories(tmp);
        std::vector<std::string> environment = {"TMPDIR=" + tmp,
                                                "LD_PRELOAD=" + dir.file("refusing.so")};
        if (unlinkFails) environment.push_back("MORVANE_TEST_UNLINK_FAILS=1");
        testing::CommandInput input;
        input.piped = kDocument;
        const CommandResult result =
            runCommand({"-", "odd.ps", "even.ps"}, work, input, environment);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
            left.push_back(entry.path().filename());
            EXPECT_EQ(std::filesystem::file_size(entry.path()), 0u) << entry.path();
        }
        if (!unlinkFails) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err,
                      "standard input: PostScript, 3 pages, 2 to odd.ps, 1 to even.ps\n");
            EXPECT_TRUE(left.empty());
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.err;
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("morvane-", 0), 0u) << left[0];
        EXPECT_NE(result.err.find(left[0]), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(work + "/odd.ps"));
    }
}

}  // namespace
}  // namespace morvane

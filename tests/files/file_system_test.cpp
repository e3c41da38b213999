/*
 * Checks the functions for paths, names and open descriptors against real files, links and pipes.
 * Splitting a path is plain text work and touches no disk; the other tests set up a state in a
 * fresh temporary directory or a pipe, call a function on it, and look at the result, at errno or
 * at the descriptor's flags. Where errno is checked, the check comes straight after the call it
 * concerns, since a later call may overwrite it.
 */
#include "files/file_system.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(PathParts, DirectoryWithItsSlashAndTheNameAfterIt) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    };
    // The split falls after the last slash: "a/b/out" gives "a/b/" and "out", and "dir/" leaves an
    // empty name. A bare name gets "./", so that directory and name can be joined as they are in
    // every case.
    for (const Case& c :
         {Case{"out.prn", "./", "out.prn"}, Case{"a/b/out", "a/b/", "out"},
          Case{"/out", "/", "out"}, Case{"dir/", "dir/", ""}, Case{"./x", "./", "x"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directoryOf(c.path), c.directory);
        EXPECT_EQ(baseNameOf(c.path), c.name);
    }
}

TEST(PathProbes, TellADanglingLinkFromALinkToAFileAndFromAMissingName) {
    TempDir dir;
    writeFile(dir.file("there"), "x");
    std::filesystem::create_symlink(dir.file("there"), dir.file("good"));
    // The target is never made, so the link exists while following it fails. A name with nothing
    // at it must not count as dangling.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    EXPECT_TRUE(isDanglingSymlink(dir.file("dangling")));
    EXPECT_FALSE(isDanglingSymlink(dir.file("good")));
    EXPECT_FALSE(isDanglingSymlink(dir.file("there")));
    EXPECT_FALSE(isDanglingSymlink(dir.file("missing")));
}

TEST(PathProbes, LeaveErrnoTellingWhyAPathIsMissing) {
    TempDir dir;
    EXPECT_FALSE(statusAt(dir.file("missing")).has_value());
    EXPECT_EQ(errno, ENOENT);
    writeFile(dir.file("file"), "x");
    // "file" is a regular file, so a path below it fails with ENOTDIR, not ENOENT.
    EXPECT_FALSE(statusAt(dir.file("file/below")).has_value());
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(OpenDescriptors, LeftToReadCountsFromTheOffsetOfARegularFileOnly) {
    TempDir dir;
    writeFile(dir.file("doc"), "0123456789");
    const int fd = ::open(dir.file("doc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(bytesLeftToRead(fd), 10u);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    EXPECT_EQ(bytesLeftToRead(fd), 6u);
    const int copy = duplicateDescriptor(fd);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(bytesLeftToRead(copy), 6u);  // a copy shares the offset
    // dup(2) leaves close-on-exec off on the new descriptor, so the flag has to be set for the
    // copy as well.
    EXPECT_NE(::fcntl(copy, F_GETFD) & FD_CLOEXEC, 0);
    closeDescriptor(copy);
    closeDescriptor(fd);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // A pipe has no size to count from. The answer is no value, not 0, which would mean a file
    // read to its end.
    EXPECT_FALSE(bytesLeftToRead(ends[0]).has_value());
    closeDescriptor(ends[0]);
    closeDescriptor(ends[1]);
}

TEST(OpenDescriptors, PipeBufferIsRaisedAndOtherFilesLeftAlone) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int before = ::fcntl(ends[0], F_GETPIPE_SZ);
    enlargePipe(ends[0]);
    // Only a shrinking is ruled out, since the kernel may refuse to enlarge a pipe, for instance
    // past the user's limit.
    EXPECT_GE(::fcntl(ends[0], F_GETPIPE_SZ), before);
    closeDescriptor(ends[0]);
    closeDescriptor(ends[1]);

    TempDir dir;
    writeFile(dir.file("doc"), "x");
    const int fd = ::open(dir.file("doc").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    enlargePipe(fd);
    EXPECT_EQ(bytesLeftToRead(fd), 1u);
    closeDescriptor(fd);
}

TEST(OpenDescriptors, NonBlockingIsTakenOffAndReadOnlyAccessTold) {
    TempDir dir;
    writeFile(dir.file("doc"), "x");
    const int fd = ::open(dir.file("doc").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    makeBlocking(fd);
    // O_NONBLOCK is a status flag of the open file, read with F_GETFL; close-on-exec belongs to
    // the descriptor and is read with F_GETFD.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(opensOnlyForReading(fd));
    closeDescriptor(fd);
    const int writable = ::open(dir.file("doc").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writable, 0);
    EXPECT_FALSE(opensOnlyForReading(writable));
    closeDescriptor(writable);
}

TEST(Names, AreRenamedOverAnotherAndRemoved) {
    TempDir dir;
    writeFile(dir.file("new"), "new");
    writeFile(dir.file("old"), "old");
    EXPECT_TRUE(renameOver(dir.file("new"), dir.file("old")));
    EXPECT_EQ(testing::readFile(dir.file("old")), "new");
    // The first rename took "new" away, so this one has no source. It must fail without harming
    // the target, which is removed next.
    EXPECT_FALSE(renameOver(dir.file("new"), dir.file("old")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(removeName(dir.file("old")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("old")));
    EXPECT_FALSE(removeName(dir.file("old")));
}

}  // namespace
}  // namespace morvane

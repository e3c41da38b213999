/*
 * Checks temporary files made from a name pattern, those that leave no name in $TMPDIR, and the
 * document copy, which is kept in $TMPDIR without a name too. A test that needs its own $TMPDIR
 * declares the guard after the TempDir, so the variable is put back before the directory goes.
 * What must not be left behind is checked while the descriptors are still open, so closing them
 * cannot hide a name.
 */
#include "files/temporary_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/document_copy.hpp"
#include "files/file_failure.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::TempDir;

// $TMPDIR for the length of a test.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& path) {
        // The old value is copied into a string first, because setenv may make the pointer from
        // getenv invalid.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TemporaryDirectory() {
        if (old_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", old_.c_str(), 1);
    }

private:
    std::string old_;
};

// pread leaves the descriptor's offset alone. A read past the end gives fewer bytes and a failure
// gives an empty string, so either shows as a mismatch.
std::string readAt(int fd, std::size_t count, off_t offset) {
    std::string bytes(count, '\0');
    bytes.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, bytes.data(), count, offset))));
    return bytes;
}

TEST(TemporaryFiles, AreNewAndPrivateAndAFailureLeavesThePatternAsGiven) {
    TempDir dir;
    std::string path = dir.file("t-XXXXXX");
    const int fd = makeTemporaryFile(path);
    ASSERT_GE(fd, 0);
    // The path is rewritten in place: on success it holds the name that was made in place of the
    // pattern.
    EXPECT_NE(path, dir.file("t-XXXXXX"));
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);

    std::string missing = dir.file("missing/t-XXXXXX");
    EXPECT_LT(makeTemporaryFile(missing), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(missing, dir.file("missing/t-XXXXXX"));
}

TEST(TemporaryFiles, UnnamedOnesAreMadeInTmpdirAndLeaveNoName) {
    // A slash at the end of $TMPDIR must lead to the same directory as none.
    for (const char* slash : {"", "/"}) {
        TempDir dir;
        TemporaryDirectory inDir(dir.path().string() + slash);
        std::string path;
        const int fd = unnamedTemporary(path);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), dir.path());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        ::close(fd);
    }
}

// Where the file system makes files without names, the temporary is one that no later link can
// name either: nothing of it can ever be left in the directory. Its stem tells two apart.
TEST(TemporaryFiles, UnnamedOnesNeverGetANameAndFollowTheirStem) {
    TempDir dir;
    TemporaryDirectory inDir(dir.path().string());
    std::string odd;
    std::string even;
    const int oddFd = unnamedTemporary(odd, "morvane-odd");
    const int evenFd = unnamedTemporary(even, "morvane-even");
    ASSERT_GE(oddFd, 0);
    ASSERT_GE(evenFd, 0);
    EXPECT_EQ(std::filesystem::path(odd).filename().string().rfind("morvane-odd-", 0), 0u);
    EXPECT_EQ(std::filesystem::path(even).filename().string().rfind("morvane-even-", 0), 0u);
    EXPECT_NE(odd, even);
    // Linking through /proc/self/fd with AT_SYMLINK_FOLLOW is how a file opened with O_TMPFILE is
    // given a name; the kernel refuses it if O_EXCL was given too.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(oddFd);
    EXPECT_NE(::linkat(AT_FDCWD, byDescriptor.c_str(), AT_FDCWD, dir.file("named").c_str(),
                       AT_SYMLINK_FOLLOW),
              0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    ::close(oddFd);
    ::close(evenFd);
}

TEST(DocumentCopies, HoldWhatWasAppendedForReadersOfTheirOwn) {
    TempDir dir;
    TemporaryDirectory inDir(dir.path().string());
    DocumentCopy copy;
    // The copy is already open here, yet no name shows in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    std::vector<std::uint8_t> block(300'000);
    // Byte i holds i % 251, so the values start again at 0 at offset 251, which the last read
    // checks.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i % 251);
    copy.append(block);
    copy.append(std::vector<std::uint8_t>{'\f', 'z'});
    EXPECT_EQ(copy.length(), block.size() + 2);

    const int reader = copy.reader();
    ASSERT_GE(reader, 0);
    EXPECT_EQ(readAt(reader, 3, 0), std::string("\x00\x01\x02", 3));
    // Offset 300000 is the first byte after the large block, so this shows that the second append
    // begins right where the first ended.
    EXPECT_EQ(readAt(reader, 3, static_cast<off_t>(block.size())), "\fz");
    EXPECT_EQ(readAt(reader, 1, 251), std::string(1, '\0'));
    ::close(reader);
}

TEST(DocumentCopies, ThatCannotBeMadeAreACreateFailureNamingThePattern) {
    TempDir dir;
    const std::string missing = dir.file("missing");
    TemporaryDirectory inDir(missing);
    try {
        DocumentCopy copy;
        FAIL() << "made a copy in a missing directory";
    } catch (const FileError& failed) {
        EXPECT_EQ(failed.failure().step, FileStep::Create);
        EXPECT_EQ(failed.failure().systemError, ENOENT);
        // No file was made, so the failure carries the pattern with its X's still in it.
        EXPECT_EQ(failed.failure().name, missing + "/morvane-XXXXXX");
    }
}

}  // namespace
}  // namespace morvane

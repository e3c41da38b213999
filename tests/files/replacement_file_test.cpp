/*
 * Checks how a new file takes the place of an old one. A ReplacementFile makes a temporary in the
 * target's directory, the test writes through the descriptor it hands over, and the target's name
 * shows the new bytes only once the file is put in place. If that never happens, its destructor
 * removes the temporary and the old file stays. The object therefore lives in an inner scope or a
 * try block, so that its destructor has run before the final state is checked.
 */
#include "files/replacement_file.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/file_failure.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// A default-made directory_iterator is the end, so the distance is the number of names. Hidden
// names count, "." and ".." do not, and subdirectories are not entered; a temporary left behind
// shows as one entry too many.
std::size_t entriesIn(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                  std::filesystem::directory_iterator()));
}

// Closes the descriptor as well: takeDescriptor hands it over, and the caller has to close it.
void writeAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(ReplacementFiles, TakeTheOldFilesPlaceOnlyWhenPut) {
    TempDir dir;
    writeFile(dir.file("out"), "old");
    ::chmod(dir.file("out").c_str(), 0604);
    {
        // The number is the slot that a failure reports; the temporary is made here, in the
        // constructor, so there are two entries at once.
        ReplacementFile replacement(2, dir.file("out"));
        EXPECT_EQ(entriesIn(dir.path()), 2u);
        writeAll(replacement.takeDescriptor(), "new");
        EXPECT_EQ(readFile(dir.file("out")), "old");
        replacement.putInPlace();
    }
    EXPECT_EQ(readFile(dir.file("out")), "new");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out").c_str(), &info), 0);
    // 0604 is neither the 0600 of a private temporary nor the 0644 that a umask of 022 gives, so
    // it can only come from the old file.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

// An output that belongs to another user (nobody:nogroup) stays theirs after it is replaced:
// root may give the new file away, and does.
TEST(ReplacementFiles, KeepTheOldFilesOwner) {
    MORVANE_NEEDS(::geteuid() == 0, "root, to give a file away");
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    writeFile(dir.file("out"), "old");
    ASSERT_EQ(::chown(dir.file("out").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    {
        ReplacementFile replacement(2, dir.file("out"));
        writeAll(replacement.takeDescriptor(), "new");
        replacement.putInPlace();
    }
    EXPECT_EQ(readFile(dir.file("out")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out").c_str(), &info), 0);
    // Root made the temporary, so without a change of owner the file would now be root's.
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    EXPECT_EQ(info.st_gid, nobody->pw_gid);
}

// However the work ends before the rename, by an error or a signal's end, the temporary goes
// and the old file stays.
TEST(ReplacementFiles, NotPutInPlaceLeaveNothingBehind) {
    TempDir dir;
    writeFile(dir.file("out"), "old");
    try {
        ReplacementFile replacement(2, dir.file("out"));
        writeAll(replacement.takeDescriptor(), "half of the n");
        // Stands in for a signal's end. Unwinding destroys the replacement before the handler is
        // entered, so the checks below see the directory after its cleanup.
        throw ProgramEnd(ProgramEnd::Way::Signal, 15, {});
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(readFile(dir.file("out")), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(ReplacementFiles, OfAMissingFileHaveANewFilesMode) {
    TempDir dir;
    // A new file's mode is 0666 without the umask's bits: 0666 & ~027 is 0640. The umask belongs
    // to the whole process, so it is put back before the checks.
    const mode_t old = ::umask(027);
    {
        ReplacementFile replacement(3, dir.file("new"));
        ::close(replacement.takeDescriptor());
        replacement.putInPlace();
    }
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplacementFiles, InADirectoryThatIsMissingAreACreateFailureNamingTheTarget) {
    TempDir dir;
    const std::string target = dir.file("missing/out");
    try {
        ReplacementFile replacement(3, target);
        FAIL() << "made a temporary in a missing directory";
    } catch (const FileError& failed) {
        EXPECT_EQ(failed.failure().slot, 3);
        EXPECT_EQ(failed.failure().step, FileStep::Create);
        EXPECT_EQ(failed.failure().systemError, ENOENT);
        // The name is the target as the caller gave it, not that of the temporary that could not
        // be made.
        EXPECT_EQ(failed.failure().name, target);
    }
}

TEST(ReplacementFiles, OfABareNameAreMadeAndPutInTheCurrentDirectory) {
    TempDir dir;
    writeFile(dir.file("out"), "old");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        ReplacementFile replacement(2, "out");
        writeAll(replacement.takeDescriptor(), "new");
        EXPECT_EQ(entriesIn(dir.path()), 2u);
        replacement.putInPlace();
    }
    // The directory is changed back only once the replacement is gone, since the bare name "out"
    // is looked up in the current directory as long as it is in use.
    std::filesystem::current_path(before);
    EXPECT_EQ(readFile(dir.file("out")), "new");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// The old file kept while another output takes its place comes back when that one fails (a
// missing one is missing again), and goes with the temporary when it does not.
TEST(ReplacementFiles, KeepTheOldFileUntilTheEndForATakeBack) {
    for (const bool oldExists : {true, false}) {
        for (const bool takenBack : {true, false}) {
            SCOPED_TRACE(std::string(oldExists ? "an old file" : "no old file") +
                         (takenBack ? ", taken back" : ", kept"));
            TempDir dir;
            if (oldExists) writeFile(dir.file("out"), "old");
            {
                ReplacementFile replacement(2, dir.file("out"));
                writeAll(replacement.takeDescriptor(), "new");
                replacement.flush();
                replacement.putInPlaceKeepingOld();
                EXPECT_EQ(readFile(dir.file("out")), "new");
                if (takenBack) replacement.takeBack();
            }
            // Only a take back with no old file leaves the directory empty. The other three cases
            // leave one entry, so neither the temporary nor the kept old file remains under
            // another name.
            EXPECT_EQ(entriesIn(dir.path()), oldExists || !takenBack ? 1u : 0u);
            if (oldExists || !takenBack) {
                EXPECT_EQ(readFile(dir.file("out")), takenBack ? "old" : "new");
            }
        }
    }
}

// Each link on the way to the file replaced is judged: one of ours that leads to another
// user's link in a sticky directory that anyone may write is refused as that link would be by
// open(2), before anything is made.
TEST(ReplacementFiles, FollowNoLinkAnotherUserPlantedInASharedDirectory) {
    MORVANE_NEEDS(::geteuid() == 0, "root, to give a link away");
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    std::filesystem::create_directory(dir.file("shared"));
    // Sticky and writable by all, as /tmp is: the kind of directory where Linux can refuse to
    // follow another user's link.
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    writeFile(dir.file("thesis"), "the thesis");
    std::filesystem::create_symlink(dir.file("thesis"), dir.file("shared/planted"));
    // lchown changes the link itself; chown would follow it and give the thesis away instead.
    ASSERT_EQ(::lchown(dir.file("shared/planted").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The chain is out, then shared/planted, then thesis. A relative target is looked up from the
    // link's own directory, so only the second link is another user's.
    std::filesystem::create_symlink("shared/planted", dir.file("out"));
    try {
        ReplacementFile replacement(2, dir.file("out"));
        FAIL() << "followed another user's link";
    } catch (const FileError& failed) {
        EXPECT_EQ(failed.failure().systemError, EACCES);
        EXPECT_EQ(failed.failure().name, dir.file("out"));
    }
    EXPECT_EQ(readFile(dir.file("thesis")), "the thesis");
    // The three are shared, thesis and out, and shared holds only the planted link, so no
    // temporary was left in either directory.
    EXPECT_EQ(entriesIn(dir.path()), 3u);
    EXPECT_EQ(entriesIn(dir.file("shared")), 1u);
}

}  // namespace
}  // namespace morvane

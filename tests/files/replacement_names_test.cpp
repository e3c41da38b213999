#include "files/replacement_names.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// A pid that no process has any more: a child that ended and was reaped.
pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::vector<std::string> namesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacementNames, AreMadeBesideTheTargetWithThisProcesssNumber) {
    EXPECT_EQ(replacementPattern("/some/dir/out.pdf"),
              "/some/dir/.morvane-" + std::to_string(::getpid()) + "-XXXXXX");
    EXPECT_EQ(replacementPattern("out.pdf"),
              "./.morvane-" + std::to_string(::getpid()) + "-XXXXXX");
}

// Only this user's files of the pattern whose process is gone and whose lock is free go; what
// is not of the pattern, a link or a directory of the name stays, whatever it holds.
TEST(ReplacementNames, OnlyStaleTemporariesOfOursAreRemoved) {
    TempDir dir;
    const std::string gone = std::to_string(goneProcess());
    const std::string live = std::to_string(::getpid());
    writeFile(dir.file("precious"), "another file");
    const std::vector<std::string> removed = {".morvane-" + gone + "-a1B2c3"};
    const std::vector<std::string> kept = {
        ".morvane-" + live + "-a1B2c3",   // its process lives
        ".morvane-" + gone + "-Locked",   // its lock is held
        ".morvane-" + gone + "-abcdefg",  // not six letters after the number
        ".morvane-abcdef",                // no number
        ".morvane-12x-abcdef",            // not a number
        ".morvane--abcdef",
        "morvane-" + gone + "-abcdef",   // not hidden
        ".morvane-" + gone + "-Linked",  // a link, to a file that is ours
        ".morvane-" + gone + "-Folder",  // a directory
        "precious",
    };
    for (const std::string& name : removed) writeFile(dir.file(name), "left by a killed split");
    for (const std::string& name : kept) {
        if (name.ends_with("Linked"))
            std::filesystem::create_symlink(dir.file("precious"), dir.file(name));
        else if (name.ends_with("Folder"))
            std::filesystem::create_directory(dir.file(name));
        else if (name != "precious")
            writeFile(dir.file(name), "not stale");
    }
    const int held = ::open(dir.file(".morvane-" + gone + "-Locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    removeStaleReplacements(dir.path().string() + "/");
    ::close(held);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir), expected);
    EXPECT_EQ(readFile(dir.file("precious")), "another file");
}

TEST(ReplacementNames, AnotherUsersStaleTemporaryStays) {
    MORVANE_NEEDS(::geteuid() == 0 && ::getpwnam("nobody") != nullptr, "root, to give a file away");
    TempDir dir;
    const std::string name = ".morvane-" + std::to_string(goneProcess()) + "-a1B2c3";
    writeFile(dir.file(name), "theirs");
    ASSERT_EQ(::chown(dir.file(name).c_str(), ::getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)),
              0);
    removeStaleReplacements(dir.path().string() + "/");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{name});
}

}  // namespace
}  // namespace morvane

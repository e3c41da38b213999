// The destinations told once that --setup would teach the program how they stack: remembered
// across runs by name or by the printer's uuid, written whole, in directories made as needed.

#include "cli/setup_told.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::TempDir;

TEST(SetupTold, IsRememberedByNameOrUuidByTheNextRun) {
    TempDir dir;
    const std::string path = dir.file("state/morvane/setup-told");
    {
        SetupTold told(path);
        EXPECT_FALSE(told.told("office", "urn:uuid:1"));
        ASSERT_TRUE(told.remember("office", "urn:uuid:1"));
        ASSERT_TRUE(told.remember("raw", ""));
    }
    const SetupTold later(path);
    EXPECT_TRUE(later.told("office", ""));
    EXPECT_TRUE(later.told("renamed", "urn:uuid:1"));
    EXPECT_TRUE(later.told("raw", ""));
    EXPECT_FALSE(later.told("other", "urn:uuid:2"));
    EXPECT_FALSE(later.told("", ""));
    EXPECT_EQ(testing::readFile(path), "office\nurn:uuid:1\nraw\n");
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("state/morvane")),
                            std::filesystem::directory_iterator()),
              1);
    struct stat status {};
    ASSERT_EQ(::stat(dir.file("state/morvane").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// Where it cannot be written, nothing fails and nothing is left behind: the line would be said
// again. Root may write anywhere, but not a file in place of a directory, nor one under a file.
TEST(SetupTold, WhereItCannotBeWrittenNothingIsLeftBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("setup-told"));
    testing::writeFile(dir.file("plain"), "");
    for (const std::string& path : {dir.file("setup-told"), dir.file("plain/morvane/setup-told")}) {
        SetupTold told(path);
        EXPECT_FALSE(told.remember("raw", "")) << path;
        EXPECT_TRUE(told.told("raw", "")) << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("setup-told")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("setup-told")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(SetupTold, LivesInTheXdgStateDirectory) {
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("XDG_STATE_HOME", "/var/state-of-mine", 1);
    EXPECT_EQ(SetupTold::defaultPath(), "/var/state-of-mine/morvane/setup-told");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    const std::string ownHome = home != nullptr ? home : "";
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SetupTold::defaultPath(), "/home/someone/.local/state/morvane/setup-told");
    // Without a home, nothing is kept, and nothing is written under /.
    ::unsetenv("HOME");
    EXPECT_EQ(SetupTold::defaultPath(), "");
    SetupTold nowhere(SetupTold::defaultPath());
    EXPECT_FALSE(nowhere.remember("q", ""));
    if (home != nullptr) ::setenv("HOME", ownHome.c_str(), 1);
    if (before != nullptr)
        ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace morvane

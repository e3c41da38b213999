/*
 * Checks which module files are loaded and the exact reason given for those that are refused. The
 * tests lay out a module's place in a temporary directory, often with a copy of the module built
 * beside this program, and vary its owner, mode, kind or contents. Then they ask moduleEntryIn for
 * an entry: success is a pointer, refusal is null with a text that begins with the path at fault.
 * The last test asks programModuleEntry instead, which is given no directory.
 */
#include "files/program_modules.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "support/case_names.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::TempDir;

// A real module to load: the PDF one, which the build puts beside this test.
constexpr const char* kModule = "morvane-pdf.so";
constexpr const char* kEntry = "morvane_split_pdf_3";

std::string builtModule() {
    char path[PATH_MAX];
    // readlink writes no ending zero, so the string is built from the length returned; a failure,
    // -1, is taken as length 0.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program(path, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    // The + 1 keeps the slash. Without a slash, npos + 1 wraps round to 0 and the bare module name
    // is left.
    return program.substr(0, program.rfind('/') + 1) + kModule;
}

// A copy of the module in a directory of its own, laid out as a case asks.
struct Layout {
    const char* title;
    mode_t directoryMode;
    mode_t fileMode;
    bool fileOwnedByAnother;
    bool directoryOwnedByAnother;
    const char* refusal;  // the end of the reason, with the name it concerns; nullptr: loaded
    // Picks the path the reason begins with: the directory's if true, the file's if false. It is
    // not read when refusal is nullptr.
    bool refusesDirectory;
};

constexpr uid_t kAnother = 65534;  // nobody

class ModuleLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(ModuleLayouts, LoadOnlyWhatNoOneButRootOrTheProgramsOwnerCouldHavePut) {
    const Layout& layout = GetParam();
    TempDir dir;
    const std::string modules = dir.file("modules");
    const std::string file = modules + "/" + kModule;
    std::filesystem::create_directory(modules);
    std::filesystem::copy_file(builtModule(), file);
    // Giving a file away takes root, so only the cases that do it ask for root; those about modes
    // alone run as any user.
    if (layout.fileOwnedByAnother || layout.directoryOwnedByAnother)
        MORVANE_NEEDS(::geteuid() == 0, "root, to give a file to another user");
    if (layout.fileOwnedByAnother) {
        // A group of -1 leaves the group as it is, so that the owner is the one thing changed.
        ASSERT_EQ(::chown(file.c_str(), kAnother, static_cast<gid_t>(-1)), 0);
    }
    if (layout.directoryOwnedByAnother) {
        ASSERT_EQ(::chown(modules.c_str(), kAnother, static_cast<gid_t>(-1)), 0);
    }
    // The modes come after the copy, since a directory of mode 0555 takes no new file from an
    // ordinary user. chmod also sets them exactly, where a mode given at creation would be cut by
    // the umask.
    ASSERT_EQ(::chmod(file.c_str(), layout.fileMode), 0);
    ASSERT_EQ(::chmod(modules.c_str(), layout.directoryMode), 0);

    std::string failure;
    // The test's own user is passed as the program's owner, so what the test made is accepted
    // unless the case changes its owner or mode.
    void* entry =
        moduleEntryIn(modules, dir.path().string(), kModule, kEntry, ::geteuid(), failure);
    if (layout.refusal == nullptr) {
        EXPECT_NE(entry, nullptr) << failure;
        EXPECT_EQ(failure, "");
        return;
    }
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(failure, (layout.refusesDirectory ? modules : file) + layout.refusal);
}

constexpr const char* kWritable = " can be written by others than its owner";
constexpr const char* kAnothers = " belongs to neither root nor the owner of this program";

// The bits that matter are 022: a file of 0775 has the group's 020, one of 0646 the others' 002,
// and either alone is enough for a refusal. For the directory that holds the module the sticky bit
// is no excuse, unlike for one above it, so 01777 is refused here.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleLayouts,
    ::testing::Values(Layout{"private", 0755, 0755, false, false, nullptr, false},
                      Layout{"read only", 0555, 0444, false, false, nullptr, false},
                      Layout{"group writable file", 0755, 0775, false, false, kWritable, false},
                      Layout{"world writable file", 0755, 0646, false, false, kWritable, false},
                      Layout{"group writable directory", 0775, 0755, false, false, kWritable, true},
                      Layout{"sticky world writable directory", 01777, 0755, false, false,
                             kWritable, true},
                      Layout{"another users file", 0755, 0755, true, false, kAnothers, false},
                      Layout{"another users directory", 0755, 0755, false, true, kAnothers, true}),
    testing::ByTitle());

// Whoever can write a directory above the module's can put another directory in its place; a
// sticky one (as /tmp is) lets no one move what is not theirs.
TEST(ProgramModules, TrustTheDirectoriesAboveOnlyWhereNoOneElseCanMoveTheModules) {
    // 0757 & 022 is 002 and 0775 & 022 is 020, so both are refused; 01777 is accepted for its
    // sticky bit and 0755 because only its owner can write it.
    for (const mode_t above : {0757, 0775, 01777, 0755}) {
        SCOPED_TRACE(above);
        TempDir dir;
        const std::string modules = dir.file("shared/modules");
        std::filesystem::create_directories(modules);
        std::filesystem::copy_file(builtModule(), modules + "/" + kModule);
        ASSERT_EQ(::chmod(dir.file("shared").c_str(), above), 0);
        std::string failure;
        void* entry =
            moduleEntryIn(modules, dir.path().string(), kModule, kEntry, ::geteuid(), failure);
        if ((above & 022) == 0 || (above & S_ISVTX) != 0) {
            EXPECT_NE(entry, nullptr) << failure;
        } else {
            EXPECT_EQ(entry, nullptr);
            // The reason names the directory above, where the fault lies, and not the module's own
            // directory.
            EXPECT_EQ(failure, dir.file("shared") + kWritable);
        }
    }
}

// What is not a plain file of the module's name is refused without being opened as code: a
// link (even to a sound module), a fifo (which would hold the load up), nothing at all.
TEST(ProgramModules, RefuseWhatIsNotTheModulesOwnFile) {
    struct Case {
        const char* title;
        // Puts something, or nothing, at `place`. A plain function pointer will do because the
        // lambdas capture nothing.
        void (*make)(const std::string& place);
        const char* reason;
    };
    // The texts after a colon are the system's own for an errno: "Too many levels of symbolic
    // links" is ELOOP, which open(2) gives when O_NOFOLLOW meets a link.
    static const Case kCases[] = {
        {"a link to a sound copy",
         [](const std::string& place) {
             // The file behind the link is a good module, so only the link itself can be the cause
             // of the refusal.
             std::filesystem::copy_file(builtModule(), place + ".real");
             std::filesystem::create_symlink(place + ".real", place);
         },
         ": Too many levels of symbolic links"},
        {"a fifo", [](const std::string& place) { ASSERT_EQ(::mkfifo(place.c_str(), 0644), 0); },
         " is not a regular file"},
        {"nothing", [](const std::string&) {}, ": No such file or directory"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        const std::string place = dir.file(kModule);
        c.make(place);
        std::string failure;
        EXPECT_EQ(moduleEntryIn(dir.path().string(), dir.path().string(), kModule, kEntry,
                                ::geteuid(), failure),
                  nullptr);
        EXPECT_EQ(failure, place + c.reason);
    }
}

TEST(ProgramModules, AFileWithoutTheEntryIsNoneOfTheProgramsAndAMissingDirectoryIsSaid) {
    TempDir dir;
    // Three calls share this string, so the checks also show that a call replaces the text left by
    // the one before.
    std::string failure;
    EXPECT_EQ(
        moduleEntryIn(dir.file("none"), dir.path().string(), kModule, kEntry, ::geteuid(), failure),
        nullptr);
    EXPECT_EQ(failure, dir.file("none") + ": No such file or directory");

    std::filesystem::copy_file(builtModule(), dir.file(kModule));
    // The file is the same good module as elsewhere; only the name of the entry differs, so the
    // refusal comes from the missing symbol.
    EXPECT_EQ(moduleEntryIn(dir.path().string(), dir.path().string(), kModule,
                            "morvane_no_such_entry", ::geteuid(), failure),
              nullptr);
    EXPECT_EQ(failure, dir.file(kModule) + " is not one of this program's modules");

    testing::writeFile(dir.file("not-code.so"), "not a shared object");
    EXPECT_EQ(moduleEntryIn(dir.path().string(), dir.path().string(), "not-code.so", kEntry,
                            ::geteuid(), failure),
              nullptr);
    // Only the start, the path and a colon, is compared; the words that follow are left open.
    EXPECT_EQ(failure.rfind(dir.file("not-code.so") + ": ", 0), 0u) << failure;
}

// The build's own program (this test, built beside its modules) loads from the build.
TEST(ProgramModules, TheBuildsProgramLoadsTheBuildsModules) {
    std::string failure;
    EXPECT_NE(programModuleEntry(kModule, kEntry, failure), nullptr) << failure;
}

}  // namespace
}  // namespace morvane

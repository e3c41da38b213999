// Another user's module planted where a program might look for one: beside a copy of the
// program in a directory anyone can write, where such a copy's installed modules would be, in
// the working directory's ../lib/morvane/modules or along LD_LIBRARY_PATH. The planted module's
// constructor leaves a mark, so a test sees whether it ran as the user who ran the program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/case_names.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandResult;
using testing::runCommand;
using testing::TempDir;
using testing::writeFile;

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const std::string& word) { return "'" + word + "'"; }

const std::string kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

// The module a neighbour plants: its constructor marks `marker` and it has no entry.
void buildPlantedModule(const std::string& source, const std::string& module,
                        const std::string& marker) {
    writeFile(source,
              "#include <fcntl.h>\n#include <unistd.h>\n"
              "__attribute__((constructor)) static void planted(void) {\n"
              "    int fd = open(\"" +
                  marker +
                  "\", O_WRONLY | O_CREAT, 0644);\n"
                  "    if (fd >= 0) close(fd);\n}\n");
    ASSERT_TRUE(run("cc -shared -fPIC -o " + quoted(module) + " " + quoted(source)));
}

std::string octal(mode_t mode) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%o", static_cast<unsigned>(mode));
    return digits;
}

struct Planting {
    const char* title;
    const char* program;   // where the copy of the program is, under the test's directory
    const char* module;    // where the module is planted
    bool byAnother;        // planted by nobody rather than by root, who runs the program
    mode_t moduleMode;     // the planted file's mode
    mode_t directoryMode;  // its directory's, or 0 for a directory that is there already
    bool loaded;           // whether the program may load it
    const char* named;     // what the reason the line gives names, under the test's directory
    const char* reason;    // and what it says of it
};

// Root, the user who runs the program, is also the owner of its copy.
void runsPlanted(const Planting& planting, const TempDir& dir, const std::string& marker) {
    const std::string built = dir.file("planted.so");
    buildPlantedModule(dir.file("planted.c"), built, marker);
    ASSERT_EQ(::chmod(built.c_str(), 0755), 0);
    const std::string program = dir.file(planting.program);
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    std::filesystem::copy_file(MORVANE_BINARY, program);

    const std::string module = dir.file(planting.module);
    const std::string folder = std::filesystem::path(module).parent_path().string();
    const std::string as = planting.byAnother ? kAsNobody : "";
    ASSERT_TRUE(run(as + "mkdir -p " + quoted(folder)));
    ASSERT_TRUE(run(as + "cp " + quoted(built) + " " + quoted(module)));
    ASSERT_TRUE(run(as + "chmod " + octal(planting.moduleMode) + " " + quoted(module)));
    if (planting.directoryMode != 0) {
        ASSERT_TRUE(run(as + "chmod " + octal(planting.directoryMode) + " " + quoted(folder)));
    }

    testing::CommandInput input;
    input.wrapper = {"/bin/sh", "-c", "exec " + quoted(program) + " \"$@\""};
    const CommandResult result =
        runCommand({"doc.pdf", "odd.pdf", "even.pdf"}, dir.file("own"), input);
    EXPECT_EQ(std::filesystem::exists(marker), planting.loaded) << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("this installation cannot read PDF (" + dir.file(planting.named) +
                              planting.reason + ")"),
              std::string::npos)
        << result.err;
}

constexpr const char* kWritable = " can be written by others than its owner";

// `shared` is a directory anyone can write (sticky, as /tmp is); `own` is root's own.
void layOut(const TempDir& dir) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir.file("shared"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    std::filesystem::create_directory(dir.file("own"));
    writeFile(dir.file("own/doc.pdf"), "%PDF-1.4\n%%EOF\n");
}

#define NEEDS_ANOTHER_USER()                                                                  \
    MORVANE_NEEDS(                                                                            \
        ::geteuid() == 0 && run("command -v setpriv >/dev/null && command -v cc >/dev/null"), \
        "root, setpriv and cc, to plant a module as another user")

class PlantedModules : public ::testing::TestWithParam<Planting> {};

TEST_P(PlantedModules, RunOnlyWhereNoOneButTheOwnerCouldHavePutThem) {
    NEEDS_ANOTHER_USER();
    TempDir dir;
    layOut(dir);
    runsPlanted(GetParam(), dir, dir.file("own/marker"));
}

// The last is the one a program may load: the test's module runs where it is allowed to.
INSTANTIATE_TEST_SUITE_P(
    Places, PlantedModules,
    ::testing::Values(Planting{"beside a copy in a directory anyone can write", "shared/morvane",
                               "shared/morvane-pdf.so", true, 0755, 0, false, "lib/morvane/modules",
                               ": No such file or directory"},
                      Planting{"where a copy there looks for installed modules",
                               "shared/bin/morvane", "shared/lib/morvane/modules/morvane-pdf.so",
                               true, 0755, 0755, false, "shared/lib/morvane/modules",
                               " belongs to neither root nor the owner of this program"},
                      Planting{"in a modules directory anyone can write", "own/tree/bin/morvane",
                               "own/tree/lib/morvane/modules/morvane-pdf.so", false, 0755, 0777,
                               false, "own/tree/lib/morvane/modules", kWritable},
                      Planting{"a module anyone can write", "own/tree/bin/morvane",
                               "own/tree/lib/morvane/modules/morvane-pdf.so", false, 0666, 0755,
                               false, "own/tree/lib/morvane/modules/morvane-pdf.so", kWritable},
                      Planting{"the owners own", "own/tree/bin/morvane",
                               "own/tree/lib/morvane/modules/morvane-pdf.so", false, 0755, 0755,
                               true, "own/tree/lib/morvane/modules/morvane-pdf.so",
                               " is not one of this program's modules"}),
    testing::ByTitle());

// Without /proc the program cannot learn where it is; it then loads nothing, neither from the
// working directory's ../lib/morvane/modules nor along LD_LIBRARY_PATH, where modules wait.
TEST(PlantedModules, WithoutProcNoModuleIsLoadedFromAnywhere) {
    NEEDS_ANOTHER_USER();
    MORVANE_NEEDS(run("command -v unshare >/dev/null"), "unshare, to hide /proc");
    TempDir dir;
    layOut(dir);
    const std::string marker = dir.file("own/marker");
    const std::string built = dir.file("planted.so");
    buildPlantedModule(dir.file("planted.c"), built, marker);
    for (const char* place : {"lib/morvane/modules", "search"}) {
        std::filesystem::create_directories(dir.file(place));
        std::filesystem::copy_file(built, dir.file(place) + "/morvane-pdf.so");
    }
    const std::string script =
        "mount -t tmpfs morvane-test /proc || exit 125\n"
        "exec \"$0\" \"$@\"\n";
    testing::CommandInput input;
    input.wrapper = {"/usr/bin/unshare", "-m", "/bin/sh", "-c", script};
    const CommandResult result = runCommand({"doc.pdf", "odd.pdf", "even.pdf"}, dir.file("own"),
                                            input, {"LD_LIBRARY_PATH=" + dir.file("search")});
    if (result.status == 125 && !testing::inContinuousIntegration())
        GTEST_SKIP() << "mounting over /proc is refused here";
    EXPECT_FALSE(std::filesystem::exists(marker)) << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("this installation cannot read PDF (where this program is cannot "
                              "be read from /proc/self/exe)"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace morvane

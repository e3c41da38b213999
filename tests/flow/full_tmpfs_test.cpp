// A real disk that fills up under both outputs: a small tmpfs holds the odd and the even file.
// The split must leave the bytes that byte-at-a-time copying leaves on an equal tmpfs, and meet
// Disk full on the same output. Mounting needs root and a mount namespace of the test's own.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "lazy_bytes.hpp"
#include "screen/text_screen.hpp"
#include "split_fixture.hpp"
#include "support/needs.hpp"

namespace morvane {
namespace {

using testing::LazyBytes;
using testing::lazyRandomDocument;
using testing::lazyRun;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The document stays unmade while the table is registered; its conversion to a string in the test
// body makes it.
struct TmpfsCase {
    const char* title;
    LazyBytes document;
};

// GoogleTest finds this by argument-dependent lookup and labels a case with its title instead of
// dumping the object's raw bytes.
void PrintTo(const TmpfsCase& c, std::ostream* out) { *out << c.title; }

// The limit applies to each mount, and the odd and even files on one mount share it. tmpfs hands
// out whole memory pages, so which file is refused first depends on the order in which the two
// grow.
constexpr const char* kTmpfsSize = "size=64k";

// What the child process found.
struct TmpfsEnd {
    // Stays false if any step of the setup fails, and then the other fields mean nothing.
    bool mounted = false;
    unsigned splitError = 0;
    unsigned splitPlace = 0;
    int copyFullAt = 0;  // the output that byte-at-a-time copying found full: 2 or 3, 0 for none
    bool sameOdd = false;
    bool sameEven = false;
    long oddSize = 0;
    long evenSize = 0;
};

// Copies the document a byte at a time, each byte at its output's position, until a byte cannot
// be written; returns that byte's output, or 0 when every byte went.
int copyByteAtATime(const std::string& document, const std::string& odd, const std::string& even) {
    const int fds[2] = {::open(odd.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666),
                        ::open(even.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
    off_t positions[2] = {0, 0};
    int output = 0;
    int full = 0;
    for (const char byte : document) {
        // A full disk shows up as a result other than 1, and the position moves on only after a
        // byte has landed.
        if (::pwrite(fds[output], &byte, 1, positions[output]) != 1) {
            full = output + 2;
            break;
        }
        ++positions[output];
        // The switch comes after the write, so a form feed ends the page it belongs to: "a\fb"
        // puts "a\f" in the odd file and "b" in the even one.
        if (byte == '\f') output = 1 - output;
    }
    ::close(fds[0]);
    ::close(fds[1]);
    return full;
}

bool mountTmpfs(const std::string& path) {
    return ::mount("tmpfs", path.c_str(), "tmpfs", 0, kTmpfsSize) == 0;
}

// Runs the split and the byte copy in a forked child, since the mounts belong to the child's
// namespace and go away with it. The parent cannot see the files on them, so the child does the
// comparing and sends back only a TmpfsEnd.
TmpfsEnd splitOntoFullTmpfs(const std::string& document, const TempDir& dir) {
    const std::string splitDir = dir.file("split");
    const std::string copyDir = dir.file("copy");
    // The document lies outside both mounts and takes none of their 64 KiB.
    writeFile(dir.file("doc"), document);
    std::filesystem::create_directory(splitDir);
    std::filesystem::create_directory(copyDir);
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        TmpfsEnd end;
        // The order matters: the namespace is split off first, then propagation is made private
        // all the way down, as mounts under a shared root would otherwise appear in the parent's
        // namespace too.
        end.mounted = ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mountTmpfs(splitDir) && mountTmpfs(copyDir);
        if (end.mounted) {
            SplitState state;
            state.oddName = "ODD";
            state.evenName = "EVEN";
            try {
                // The slots live inside the try block, so they are destroyed before the files are
                // read back, whether or not the split throws.
                FileSlots slots;
                slots.openSlot(1, dir.file("doc"));
                slots.openSlot(2, splitDir + "/odd");
                slots.openSlot(3, splitDir + "/even");
                TextScreen screen;
                splitShowingProgress(slots, screen, state, {});
            } catch (const ProgramEnd& caught) {
                end.splitError = caught.code();
                end.splitPlace = caught.where().offset;
            }
            end.copyFullAt = copyByteAtATime(document, copyDir + "/odd", copyDir + "/even");
            const std::string odd = readFile(splitDir + "/odd");
            const std::string even = readFile(splitDir + "/even");
            end.sameOdd = odd == readFile(copyDir + "/odd");
            end.sameEven = even == readFile(copyDir + "/even");
            end.oddSize = static_cast<long>(odd.size());
            end.evenSize = static_cast<long>(even.size());
        }
        // TmpfsEnd holds only plain values, so its bytes can cross the pipe as they are; a pointer
        // or string member would break this.
        if (write(channel[1], &end, sizeof end) != sizeof end) _exit(101);
        // _exit keeps the child from returning into the test and running the parent's cleanup,
        // such as removing the temporary directory.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies without reporting gives end of file
    // here instead of a read that blocks forever.
    close(channel[1]);
    TmpfsEnd end;
    if (read(channel[0], &end, sizeof end) != sizeof end) end = {};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return end;
}

class FullTmpfs : public ::testing::TestWithParam<TmpfsCase> {};

TEST_P(FullTmpfs, BothOutputsEndAsByteCopyingLeavesThem) {
    TempDir dir;
    const TmpfsEnd end = splitOntoFullTmpfs(GetParam().document, dir);
    MORVANE_NEEDS(end.mounted, "a tmpfs mounted in a mount namespace of our own");
    ASSERT_NE(end.copyFullAt, 0) << "the document fits: the case does not fill the disk";
    EXPECT_EQ(end.splitError, 61u);
    // copyFullAt uses the slot numbers, 2 for odd and 3 for even, so it picks the place where the
    // split must have failed.
    EXPECT_EQ(end.splitPlace, static_cast<unsigned>(end.copyFullAt == 2 ? Place::SplitWriteOdd
                                                                        : Place::SplitWriteEven));
    EXPECT_TRUE(end.sameOdd) << "odd file of " << end.oddSize << " bytes";
    EXPECT_TRUE(end.sameEven) << "even file of " << end.evenSize << " bytes";
}

// Each document must exceed 64 KiB, or the copy never fills its disk; the smallest is 100 KiB.
// With no form feed everything goes to the odd file, so output 2 fills and the even file stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Documents, FullTmpfs,
    ::testing::Values(TmpfsCase{"200 pages of 1001 bytes",
                                lazyRandomDocument(200 * 1001, 1001, 1001, 41)},
                      TmpfsCase{"4 KiB pages", lazyRandomDocument(300 * 1024, 4096, 4096, 42)},
                      TmpfsCase{"short pages", lazyRandomDocument(200 * 1024, 1, 90, 43)},
                      TmpfsCase{"long pages", lazyRandomDocument(400 * 1024, 20000, 50000, 44)},
                      TmpfsCase{"no form feed", lazyRun(100 * 1024, 'x')}));

}  // namespace
}  // namespace morvane

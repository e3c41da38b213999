// Failures the system itself produces: files an unprivileged user may not write, and device
// errors injected into the real system calls with strace.

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "errors/termination.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"
#include "split/split_buffers.hpp"
#include "split_fixture.hpp"
#include "support/needs.hpp"

namespace morvane {
namespace {

// The size of the blocks the split reads; the documents below are laid out around them.
constexpr std::size_t kBlock = SplitBuffers::kBlockSize;

using testing::expectSplitFails;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct SplitEnd {
    unsigned error = 0;
    unsigned place = 0;
    int pageCounter = 0;
    bool ran = false;
};

// Runs the split of the three files in a child process, as user nobody when we are root, since
// root may write files that nobody else may.
SplitEnd splitAsUnprivilegedUser(const std::string& doc, const std::string& odd,
                                 const std::string& even) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        SplitEnd end;
        end.ran = true;
        SplitState state;
        state.oddName = "ODD";
        state.evenName = "EVEN";
        try {
            FileSlots slots;
            slots.openSlot(1, doc);
            slots.openSlot(2, odd);
            slots.openSlot(3, even);
            TextScreen screen;
            splitShowingProgress(slots, screen, state, {});
        } catch (const ProgramEnd& caught) {
            end.error = caught.code();
            end.place = caught.where().offset;
        }
        end.pageCounter = state.pageCounter;
        if (write(channel[1], &end, sizeof end) != sizeof end) _exit(101);
        _exit(0);
    }
    close(channel[1]);
    SplitEnd end;
    if (read(channel[0], &end, sizeof end) != sizeof end) end = {};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return end;
}

class UnprivilegedSplit : public ::testing::Test {
protected:
    void SetUp() override { chmod(dir.path().c_str(), 0777); }
    TempDir dir;
};

TEST_F(UnprivilegedSplit, ReadOnlyDocumentIsSplitNormally) {
    writeFile(dir.file("doc"), "page one\fpage two\fpage three");
    chmod(dir.file("doc").c_str(), 0444);
    const SplitEnd end =
        splitAsUnprivilegedUser(dir.file("doc"), dir.file("odd"), dir.file("even"));
    ASSERT_TRUE(end.ran);
    EXPECT_EQ(end.error, 0u);
    EXPECT_EQ(readFile(dir.file("odd")), "page one\fpage three");
    EXPECT_EQ(readFile(dir.file("even")), "page two\f");
    EXPECT_EQ(readFile(dir.file("doc")), "page one\fpage two\fpage three");
}

TEST_F(UnprivilegedSplit, ReadOnlyOddOutputFailsOnTheFirstByte) {
    writeFile(dir.file("doc"), "page one\fpage two\f");
    writeFile(dir.file("odd"), "kept as it was");
    chmod(dir.file("odd").c_str(), 0444);
    const SplitEnd end =
        splitAsUnprivilegedUser(dir.file("doc"), dir.file("odd"), dir.file("even"));
    ASSERT_TRUE(end.ran);
    EXPECT_EQ(end.error, 75u);
    EXPECT_EQ(end.place, static_cast<unsigned>(Place::SplitWriteOdd));
    EXPECT_EQ(end.pageCounter, 1);
    EXPECT_EQ(readFile(dir.file("odd")), "kept as it was");
    EXPECT_EQ(readFile(dir.file("even")), "");
}

// An output that may only be read receives no byte of an empty document: nothing is written,
// so nothing is cut, and the split ends normally with the file as it was.
TEST_F(UnprivilegedSplit, EmptyDocumentSplitsNormallyIntoAReadOnlyOutput) {
    writeFile(dir.file("doc"), "");
    writeFile(dir.file("odd"), "kept as it was");
    chmod(dir.file("odd").c_str(), 0444);
    const SplitEnd end =
        splitAsUnprivilegedUser(dir.file("doc"), dir.file("odd"), dir.file("even"));
    ASSERT_TRUE(end.ran);
    EXPECT_EQ(end.error, 0u);
    EXPECT_EQ(end.pageCounter, 1);
    EXPECT_EQ(readFile(dir.file("odd")), "kept as it was");
    EXPECT_EQ(readFile(dir.file("even")), "");
}

// A terminating signal ends the split between blocks, with every byte of the blocks before it in
// the files and nothing cut.
TEST(SplitOnSignal, EndsAfterTheBlockInHandWithItsBytesWritten) {
    TempDir dir;
    // Page one ends inside the first block, page two goes on past it.
    const std::string page1 = std::string(kBlock * 3 / 4, 'a') + "\f";
    const std::string document = page1 + std::string(kBlock * 3 / 2, 'b');
    const std::size_t oldOdd = 4 * kBlock;
    writeFile(dir.file("doc"), document);
    writeFile(dir.file("odd"), std::string(oldOdd, 'o'));
    const pid_t child = fork();
    if (child == 0) {
        installTerminationHandlers();
        raise(SIGTERM);
        SplitState state;
        state.oddName = "ODD";
        state.evenName = "EVEN";
        int status = 1;
        try {
            FileSlots slots;
            slots.openSlot(1, dir.file("doc"));
            slots.openSlot(2, dir.file("odd"));
            slots.openSlot(3, dir.file("even"));
            TextScreen screen;
            splitShowingProgress(slots, screen, state, {});
        } catch (const ProgramEnd& end) {
            if (end.way() == ProgramEnd::Way::Signal && end.code() == SIGTERM &&
                state.pageCounter == 2)
                status = 0;
        }
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "the split did not end on the signal after its first block";
    const std::string odd = readFile(dir.file("odd"));
    EXPECT_TRUE(odd == page1 + std::string(oldOdd - page1.size(), 'o'))
        << "the odd file holds the first page over its old bytes, and is not cut";
    EXPECT_TRUE(readFile(dir.file("even")) == std::string(kBlock - page1.size(), 'b'));
}

// The split's memory is taken before its first read, at a place of its own. The child process
// gets an address-space limit that leaves no room for it.
TEST(SplitMemory, MissingIsOutOfMemoryAtItsOwnPlace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator does not live within an address-space limit";
#else
    TempDir dir;
    writeFile(dir.file("doc"), "page\f");
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        SplitEnd end;
        end.ran = true;
        SplitState state;
        try {
            FileSlots slots;
            slots.openSlot(1, dir.file("doc"));
            slots.openSlot(2, dir.file("odd"));
            slots.openSlot(3, dir.file("even"));
            TextScreen screen;
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            // Room for less than the block alone.
            const rlimit limit{static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + kBlock),
                               RLIM_INFINITY};
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(102);
            splitShowingProgress(slots, screen, state, {});
        } catch (const ProgramEnd& caught) {
            end.error = caught.code();
            end.place = caught.where().offset;
        }
        if (write(channel[1], &end, sizeof end) != sizeof end) _exit(101);
        _exit(0);
    }
    close(channel[1]);
    SplitEnd end;
    const bool reported = read(channel[0], &end, sizeof end) == sizeof end;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(reported) << "child status " << status;
    EXPECT_EQ(end.error, 7u);
    EXPECT_EQ(end.place, static_cast<unsigned>(Place::SplitBuffers));
    EXPECT_EQ(readFile(dir.file("odd")), "");
#endif
}

// Every transfer goes to a position, which a named pipe does not have.
TEST(SplitIntoNamedPipe, FailsWithBadRecordNumberWithoutWaiting) {
    TempDir dir;
    writeFile(dir.file("doc"), "page\f");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    FileSlots slots;
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("fifo"));
    slots.openSlot(3, dir.file("even"));
    SplitState state;
    TextScreen screen;
    expectSplitFails(slots, screen, state, 63, Place::SplitWriteOdd);
}

// Runs this test program as the split driver under strace, which makes the n-th call of one
// system call on one file fail with EIO.
struct InjectedEnd {
    bool traced = false;
    unsigned error = 0;
    unsigned place = 0;
    int pageCounter = 0;
};

InjectedEnd splitUnderStrace(const std::string& failingPath, const char* call, int nth,
                             const TempDir& dir) {
    const std::string names = dir.file("doc") + "|" + dir.file("odd") + "|" + dir.file("even");
    const std::string command = "MORVANE_SPLIT_DRIVER='" + names + "' " + testing::kStrace +
                                " -f -qq -o /dev/null -P '" + failingPath + "' -e trace=" + call +
                                " -e inject=" + call + ":error=EIO:when=" + std::to_string(nth) +
                                " /proc/" + std::to_string(getpid()) + "/exe";
    InjectedEnd end;
    FILE* output = popen(command.c_str(), "r");
    if (!output) return end;
    end.traced = std::fscanf(output, "%u %u %d", &end.error, &end.place, &end.pageCounter) == 3;
    pclose(output);
    return end;
}

class InjectedDeviceError : public ::testing::Test {
protected:
    void SetUp() override {
        MORVANE_NEEDS(testing::straceCanTrace(), "an strace that can trace");
        // Three pages; page one goes past the first block the split reads, page two past the
        // second.
        page1 = std::string(kBlock + kBlock / 8, 'a') + "\f";
        page2 = std::string(kBlock + kBlock / 8, 'b') + "\f";
        page3 = std::string(kBlock + kBlock / 2, 'c');
        writeFile(dir.file("doc"), page1 + page2 + page3);
    }
    TempDir dir;
    std::string page1, page2, page3;
};

TEST_F(InjectedDeviceError, OnTheSecondReadLeavesTheFirstBlockWritten) {
    const InjectedEnd end = splitUnderStrace(dir.file("doc"), "pread64", 2, dir);
    ASSERT_TRUE(end.traced);
    EXPECT_EQ(end.error, 57u);
    EXPECT_EQ(end.place, static_cast<unsigned>(Place::SplitRead));
    EXPECT_EQ(end.pageCounter, 1);
    EXPECT_TRUE(readFile(dir.file("odd")) == page1.substr(0, kBlock));
    EXPECT_EQ(readFile(dir.file("even")), "");
}

TEST_F(InjectedDeviceError, OnAnOddWriteInTheMiddleOfPageOne) {
    const InjectedEnd end = splitUnderStrace(dir.file("odd"), "pwritev", 2, dir);
    ASSERT_TRUE(end.traced);
    EXPECT_EQ(end.error, 57u);
    EXPECT_EQ(end.place, static_cast<unsigned>(Place::SplitWriteOdd));
    EXPECT_EQ(end.pageCounter, 1);
    EXPECT_TRUE(readFile(dir.file("odd")) == page1.substr(0, kBlock));
    EXPECT_EQ(readFile(dir.file("even")), "") << "page two comes after the failing byte";
}

TEST_F(InjectedDeviceError, OnAnEvenWriteInTheMiddleOfPageTwo) {
    const InjectedEnd end = splitUnderStrace(dir.file("even"), "pwritev", 2, dir);
    ASSERT_TRUE(end.traced);
    EXPECT_EQ(end.error, 57u);
    EXPECT_EQ(end.place, static_cast<unsigned>(Place::SplitWriteEven));
    EXPECT_EQ(end.pageCounter, 2) << "one page break was shown";
    EXPECT_TRUE(readFile(dir.file("odd")) == page1)
        << "nothing of page three, which follows the failure";
    EXPECT_TRUE(readFile(dir.file("even")) == page2.substr(0, 2 * kBlock - page1.size()));
}

}  // namespace
}  // namespace morvane

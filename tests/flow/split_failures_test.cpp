// A write that fails part way through a block: the files, the screen and the error must be what
// byte-at-a-time copying would have left when that byte failed.

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "lazy_bytes.hpp"
#include "screen/text_screen.hpp"
#include "split_fixture.hpp"
#include "support/failing_calls.hpp"

namespace morvane {
namespace {

using testing::drawProgressRows;
using testing::expectSplitFails;
using testing::FailingCalls;
using testing::freshState;
using testing::LazyBytes;
using testing::lazyRandomDocument;
using testing::lazyRun;
using testing::ModelSplit;
using testing::randomDocument;
using testing::readFile;
using testing::sameGrid;
using testing::TempDir;
using testing::writeFile;

// Injects failures and short transfers into the system calls beneath the split and the slots'
// gathered write, then checks what is left on disk. The table of write failures and the retry test
// run a byte-at-a-time model in memory first, then the real split, and compare the two; the other
// tests spell out the result they expect. A FailingCalls supplies the calls through which a
// FileSlots reaches the files. The split tests open the document as slot 1, the odd output as slot
// 2 and the even output as slot 3, while the gathered write uses slot 2 alone.
struct FailureCase {
    const char* title;
    LazyBytes document;
    int failSlot;
    long failAtByte;  // the n-th byte handed to that slot fails, counting from 1
    int writeErrno;
    // The program's own error number, not an errno: in these cases EIO becomes 57, while ENOSPC
    // and EDQUOT both become 61.
    std::uint16_t error;
    LazyBytes oddBefore;
    LazyBytes evenBefore;
    // Slots 1 and 2 then open the same file, so odd pages land on the document while it is still
    // being read, and no separate odd file is made.
    bool documentIsOdd = false;
    bool oddWriteOnly = false;  // reading and writing refused: the odd file opens for writing only
};

// GoogleTest finds this by its name and prints the title; otherwise it would dump the raw bytes of
// the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.title; }

std::vector<FailureCase> failureCases() {
    const LazyBytes longPages = lazyRandomDocument(3 << 20, 1, 600 * 1024, 21);
    const LazyBytes shortPages = lazyRandomDocument(1 << 20, 1, 90, 22);
    // At 5 MiB this outlasts even the 3 MiB document, so old bytes remain beyond anything the
    // split writes. A failed split must leave that tail uncut.
    const LazyBytes old = lazyRun(5 << 20, 'o');
    // Pages of five bytes: each output's bytes 1 to 5 are its first page, 6 its second's first.
    const LazyBytes fivePages = "aaaa\fbbbb\fcccc\fdddd\feeee\fffff\f";
    // For the first case, "aaaa\f" goes to odd and "bbbb\f" to even, then the first c is odd's
    // sixth byte and fails. Two form feeds have passed, so the counter has gone from 1 to 3. When
    // byte 5 fails instead, it is the form feed itself, and its page break must not reach the
    // screen or the counter.
    return {
        {"odd fails at the first byte of its second page", fivePages, 2, 6, EIO, 57, "", ""},
        {"even fails at the first byte of its second page", fivePages, 3, 6, EIO, 57, "", ""},
        {"odd fails at the last byte of its first page", fivePages, 2, 5, EIO, 57, "", ""},
        {"even fails at the last byte of its first page", fivePages, 3, 5, EIO, 57, "", ""},
        {"odd full at the first byte of its second page", fivePages, 2, 6, ENOSPC, 61, "", ""},
        {"even full at the first byte of its second page", fivePages, 3, 6, ENOSPC, 61, "", ""},
        {"odd full at its first byte", longPages, 2, 1, ENOSPC, 61, "", ""},
        {"even full at its first byte", longPages, 3, 1, ENOSPC, 61, "", ""},
        {"odd full in its second block", longPages, 2, 300000, ENOSPC, 61, "", ""},
        {"even full in a later block", longPages, 3, 700000, ENOSPC, 61, "", ""},
        {"even quota in a block of short pages", shortPages, 3, 200000, EDQUOT, 61, "", ""},
        {"odd device error among short pages", shortPages, 2, 333333, EIO, 57, "", ""},
        {"even device error among short pages", shortPages, 3, 123, EIO, 57, "", ""},
        {"even fails over old odd bytes", longPages, 3, 700000, EIO, 57, old, old},
        {"even fails over old odd bytes, short pages", shortPages, 3, 250000, ENOSPC, 61, old, ""},
        {"even fails with the document as odd output", shortPages, 3, 250000, EIO, 57, "", "",
         true},
        // What the odd file held cannot be read back, yet none of it may be overwritten by pages
        // that come after the failing byte.
        {"even fails over old bytes of a write-only odd file", shortPages, 3, 250000, ENOSPC, 61,
         old, "", false, true},
    };
}

class SplitWriteFailure : public ::testing::TestWithParam<FailureCase> {};

// Compares the disk, screen and counter after a failed split with the model stopped at the same
// byte.
TEST_P(SplitWriteFailure, LeavesWhatByteCopyingLeavesAtThatByte) {
    const FailureCase& c = GetParam();
    TempDir dir;
    ModelSplit model;
    model.slotFile[1] = "doc";
    model.slotFile[2] = c.documentIsOdd ? "doc" : "odd";
    model.slotFile[3] = "even";
    model.files["doc"] = c.document;
    if (!c.documentIsOdd) model.files["odd"] = c.oddBefore;
    model.files["even"] = c.evenBefore;
    model.failSlot = c.failSlot;
    model.failAtByte = c.failAtByte;
    model.failError = c.error;
    // Must come before the model runs, since the run changes these same strings into the expected
    // result.
    for (const auto& [key, bytes] : model.files) writeFile(dir.file(key), bytes);

    SplitState modelState = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen modelScreen;
    drawProgressRows(modelScreen, modelState);
    model.run(modelScreen, modelState);
    // A random document might hand the slot fewer bytes than failAtByte; the model would then
    // complete, and the case would test no failure.
    ASSERT_EQ(model.raised, c.error) << "the case does not reach its failing byte";

    FailingCalls failing;
    if (c.writeErrno == ENOSPC || c.writeErrno == EDQUOT) {
        // The failing file alone draws on the disk's free space; its old bytes take none.
        failing.spacePaths = {dir.file(model.slotFile[c.failSlot])};
        // With failAtByte 6, five bytes fit and the sixth finds the disk full. This matches the
        // model's count only if the failing file starts empty, as overwriting old bytes uses no
        // space; keep that so when adding a full-disk or quota case.
        failing.freeBytes = c.failAtByte - 1;
        failing.fullErrno = c.writeErrno;
    } else {
        failing.writePath = dir.file(model.slotFile[c.failSlot]);
        failing.writeBudget = c.failAtByte - 1;
        failing.writeErrno = c.writeErrno;
    }
    if (c.oddWriteOnly) {
        failing.openPath = dir.file("odd");
        // Refusing only the combined mode makes the slot fall back to writing alone, which the
        // access check below confirms.
        failing.openErrnoByAccess = {{O_RDWR, EACCES}};
    }
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file(model.slotFile[2]));
    slots.openSlot(3, dir.file(model.slotFile[3]));
    ASSERT_EQ(slots.access(2), c.oddWriteOnly ? SlotAccess::WriteOnly : SlotAccess::ReadWrite);
    SplitState state = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen screen;
    drawProgressRows(screen, state);
    expectSplitFails(slots, screen, state, c.error, model.raisedAt);
    EXPECT_EQ(slots.isOpen(c.failSlot), c.error != 61) << "a full disk closes the slot first";
    // The model's files now hold the expected bytes. The document is among them, so it must be
    // unchanged unless it is also the odd output.
    for (const auto& [key, bytes] : model.files) {
        const std::string onDisk = readFile(dir.file(key));
        ASSERT_EQ(onDisk.size(), bytes.size()) << key;
        // Comparing inside EXPECT_TRUE keeps megabytes of random bytes out of the message when the
        // files differ.
        EXPECT_TRUE(onDisk == bytes) << key << " differs from byte-at-a-time copying";
    }
    EXPECT_TRUE(sameGrid(screen, modelScreen));
    EXPECT_EQ(state.pageCounter, modelState.pageCounter);
}

INSTANTIATE_TEST_SUITE_P(Writes, SplitWriteFailure, ::testing::ValuesIn(failureCases()));

// The very first read fails here, so no block comes before it: odd stays empty and the counter
// keeps its starting value of 1.
TEST(SplitReadFailure, WritesEveryBlockBeforeItAndRaisesAtTheRead) {
    TempDir dir;
    const std::string document = randomDocument(1 << 20, 1, 5000, 23);
    writeFile(dir.file("doc"), document);
    FailingCalls failing;
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    // Set after the slots are open, which still works because the calls consult this object each
    // time they run.
    failing.readPath = dir.file("doc");
    failing.readErrno = EIO;
    SplitState state = freshState("ODD", "EVEN");
    TextScreen screen;
    expectSplitFails(slots, screen, state, 57, Place::SplitRead);
    EXPECT_EQ(readFile(dir.file("odd")), "");
    EXPECT_EQ(state.pageCounter, 1);
}

TEST(SplitReadOnlyOutput, FailsOnTheFirstByteWithNothingWritten) {
    TempDir dir;
    writeFile(dir.file("doc"), "first page\fsecond page\f");
    writeFile(dir.file("odd"), "kept");
    FailingCalls failing;
    failing.openPath = dir.file("odd");
    // With both writing modes refused the slot still opens, for reading only, so the error appears
    // at the first write and not at the open.
    failing.openErrnoByAccess = {{O_RDWR, EROFS}, {O_WRONLY, EROFS}};
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    EXPECT_EQ(slots.access(2), SlotAccess::ReadOnly);
    SplitState state = freshState("ODD", "EVEN");
    TextScreen screen;
    // A read-only file system is Permission denied.
    expectSplitFails(slots, screen, state, 70, Place::SplitWriteOdd);
    EXPECT_EQ(readFile(dir.file("odd")), "kept");
    // The first page belongs to odd, so the split ends before even is handed a byte.
    EXPECT_EQ(readFile(dir.file("even")), "");
}

// The cut shortens an output to what the split wrote, and comes after the last write.
TEST(SplitCutFailure, RaisesAtTheCutWithEveryByteWritten) {
    TempDir dir;
    writeFile(dir.file("doc"), "one\ftwo\fthree");
    writeFile(dir.file("odd"), "a much longer old odd file");
    FailingCalls failing;
    failing.truncateErrno = EIO;
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    SplitState state = freshState("ODD", "EVEN");
    TextScreen screen;
    expectSplitFails(slots, screen, state, 57, Place::SplitCut);
    // The odd pages "one\f" and "three" make nine bytes. They replace "a much lo", and the rest of
    // the old text survives because the cut failed.
    EXPECT_EQ(readFile(dir.file("odd")), "one\fthreenger old odd file");
    EXPECT_EQ(readFile(dir.file("even")), "two\f");
    EXPECT_EQ(state.pageCounter, 3);
}

// Short writes and interrupted calls are taken up again where they stopped.
TEST(SplitRetries, ShortAndInterruptedWritesLoseNothing) {
    TempDir dir;
    const std::string document = randomDocument(2 << 20, 1, 300 * 1024, 24);
    writeFile(dir.file("doc"), document);
    // Longer than the whole document, so the odd file comes out right only if the split also cuts
    // it.
    writeFile(dir.file("odd"), std::string(3 << 20, 'o'));
    ModelSplit model;
    model.slotFile[1] = "doc";
    model.slotFile[2] = "odd";
    model.slotFile[3] = "even";
    model.files = {{"doc", document}, {"odd", std::string(3 << 20, 'o')}, {"even", ""}};
    SplitState modelState = freshState("ODD", "EVEN");
    TextScreen modelScreen;
    model.run(modelScreen, modelState);

    FailingCalls failing;
    // Both outputs together receive 2 MiB, which at 777 bytes a call takes at least 2,700 writes.
    failing.maxPerWrite = 777;
    failing.writeInterruptions = 5;
    failing.readInterruptions = 5;
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    SplitState state = freshState("ODD", "EVEN");
    TextScreen screen;
    splitShowingProgress(slots, screen, state, {});
    // These count down as interruptions are delivered; zero shows that all five of each kind
    // really happened.
    EXPECT_EQ(failing.writeInterruptions, 0);
    EXPECT_EQ(failing.readInterruptions, 0);
    EXPECT_TRUE(readFile(dir.file("odd")) == model.files["odd"]);
    EXPECT_TRUE(readFile(dir.file("even")) == model.files["even"]);
    EXPECT_TRUE(sameGrid(screen, modelScreen));
}

// Thousands of pieces in one gathered write, more than one system call takes, cut short by a
// filling disk in the middle of a piece.
TEST(GatheredWrite, ManyPiecesReachTheFileInOrderUpToTheFailure) {
    TempDir dir;
    std::string source;
    std::vector<iovec> pieces;
    for (int i = 0; i < 3000; ++i)
        source += std::string(static_cast<std::size_t>(1 + i % 7), static_cast<char>('a' + i % 26));
    // The source is complete before any piece points into it, as a growing string could move its
    // bytes and leave earlier pieces dangling.
    std::size_t at = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t length = static_cast<std::size_t>(1 + i % 7);
        pieces.push_back({source.data() + at, length});
        at += length;
    }
    // A budget of -1 sets no limit. Seven pieces make 28 bytes, so 5001 is 178 such rounds (4984),
    // five more pieces (15) and two bytes of a six-byte piece.
    for (long budget : {-1L, 5001L}) {
        FailingCalls failing;
        failing.writePath = dir.file("out");
        failing.writeBudget = budget;
        failing.writeErrno = ENOSPC;
        FileSlots slots(failing.calls());
        slots.openSlot(2, dir.file("out"));
        // The pieces hold 11,994 bytes but only 11,984 are asked for, so the last four pieces, of
        // 1, 2, 3 and 4 bytes, must stay unwritten.
        const RunOutcome outcome = slots.writeGathered(2, pieces, source.size() - 10);
        const std::size_t expected =
            budget < 0 ? source.size() - 10 : static_cast<std::size_t>(budget);
        EXPECT_EQ(outcome.written, expected);
        EXPECT_EQ(outcome.failure ? outcome.failure->error : 0, budget < 0 ? 0 : 61);
        // After a failure the position counts only the bytes that reached the file.
        EXPECT_EQ(slots.position(2), static_cast<std::int64_t>(expected));
        slots.closeSlot(2);
        EXPECT_TRUE(readFile(dir.file("out")) == source.substr(0, expected));
        // Opening a slot keeps old contents, so without this the second round would find 11,984
        // bytes where it expects 5001.
        std::filesystem::remove(dir.file("out"));
    }
}

}  // namespace
}  // namespace morvane

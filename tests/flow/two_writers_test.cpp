// The split run every way it can run, whatever this machine is: on one thread, and with each
// output written by a thread of its own while a third reads ahead; with the plain scan for form
// feeds and the fastest this processor has. Every way must leave the files, the rows and the
// count that byte-at-a-time copying leaves: when it completes, when a write fails part way, when
// both outputs share a disk that fills, when a read fails, and when a signal ends it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "errors/termination.hpp"
#include "files/command_slots.hpp"
#include "files/file_slots.hpp"
#include "files/system_calls.hpp"
#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"
#include "split/page_splitter.hpp"
#include "split/split_buffers.hpp"
#include "split/split_events.hpp"
#include "split_fixture.hpp"
#include "support/failing_calls.hpp"
#include "support/sanitized.hpp"

namespace morvane {
namespace {

using testing::drawProgressRows;
using testing::FailingCalls;
using testing::freshState;
using testing::ModelSplit;
using testing::oneAtATime;
using testing::plainOrSanitized;
using testing::randomDocument;
using testing::readFile;
using testing::sameGrid;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kBlock = SplitBuffers::kBlockSize;

struct Way {
    const char* name;
    SplitTuning tuning;
};

std::vector<Way> ways() {
    std::vector<Way> all = {{"OneThreadPlainScan", {false, FormFeedScan::Plain}},
                            {"TwoWritersPlainScan", {true, FormFeedScan::Plain}}};
    if (bestFormFeedScan() != FormFeedScan::Plain) {
        all.push_back({"OneThreadBestScan", {false, bestFormFeedScan()}});
        all.push_back({"TwoWritersBestScan", {true, bestFormFeedScan()}});
    }
    return all;
}

std::string wayName(const ::testing::TestParamInfo<Way>& way) { return way.param.name; }
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }
struct DocumentCase;
void PrintTo(const DocumentCase& document, std::ostream* out);
std::string wayAndDocumentName(
    const ::testing::TestParamInfo<std::tuple<Way, DocumentCase>>& param);

// The split as the progress screen runs it, the way given.
std::optional<ProgramEnd> splitTheWay(FileSlots& slots, TextScreen& screen, SplitState& state,
                                      const SplitTuning& tuning) {
    try {
        const std::function<void()> noFrames;
        ProgressRows rows(screen, state, noFrames);
        splitPages(slots, rows, state.tally, tuning);
        return std::nullopt;
    } catch (const ProgramEnd& end) {
        return end;
    }
}

struct Expected {
    ModelSplit model;
    SplitState state = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen screen;
};

// Byte-at-a-time copying over the files of `dir` as they stand.
void copyByteAtATime(Expected& expected, const TempDir& dir, const std::vector<std::string>& keys) {
    expected.model.slotFile[1] = "doc";
    expected.model.slotFile[2] = "odd";
    expected.model.slotFile[3] = "even";
    for (const std::string& key : keys) expected.model.files[key] = readFile(dir.file(key));
    drawProgressRows(expected.screen, expected.state);
    expected.model.run(expected.screen, expected.state);
}

void expectTheSame(const Expected& expected, const TempDir& dir, const TextScreen& screen,
                   const SplitState& state, const std::optional<ProgramEnd>& end) {
    if (expected.model.raised == 0) {
        EXPECT_FALSE(end.has_value()) << "the split raised " << (end ? end->code() : 0);
    } else {
        ASSERT_TRUE(end.has_value()) << "the split completed";
        EXPECT_EQ(end->code(), expected.model.raised);
        EXPECT_EQ(end->where().offset, static_cast<std::uint16_t>(expected.model.raisedAt));
    }
    for (const char* key : {"odd", "even"}) {
        const std::string onDisk = readFile(dir.file(key));
        const std::string& model = expected.model.files.at(key);
        ASSERT_EQ(onDisk.size(), model.size()) << key;
        EXPECT_TRUE(onDisk == model) << key << " differs from byte-at-a-time copying";
    }
    EXPECT_TRUE(sameGrid(screen, expected.screen));
    EXPECT_EQ(state.pageCounter, expected.state.pageCounter);
}

// The split of dir's files over `calls`, the way given, against what copying left.
void expectTheSplitOf(const TempDir& dir, const Expected& expected, SystemCalls calls,
                      const SplitTuning& tuning) {
    FileSlots slots(std::move(calls));
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    SplitState state = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen screen;
    drawProgressRows(screen, state);
    const auto end = splitTheWay(slots, screen, state, tuning);
    expectTheSame(expected, dir, screen, state, end);
}

class SplitEveryWay : public ::testing::TestWithParam<Way> {};

// The calls, with the first writes to `path` made late: that output's writer falls behind, and
// the other runs ahead of it by as many blocks as the ring holds.
SystemCalls heldBack(SystemCalls calls, const std::string& path) {
    auto slowed = std::make_shared<std::atomic<int>>(-1);
    auto late = std::make_shared<std::atomic<int>>(8);
    calls.open = [open = calls.open, slowed, path](const char* opened, int flags, mode_t mode) {
        const int fd = open(opened, flags, mode);
        if (fd >= 0 && opened == path) *slowed = fd;
        return fd;
    };
    calls.pwritev = [write = calls.pwritev, slowed, late](int fd, const iovec* pieces, int count,
                                                          off_t offset) {
        if (fd == *slowed && late->fetch_sub(1) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return write(fd, pieces, count, offset);
    };
    return calls;
}

// A document, made when its test runs.
struct DocumentCase {
    const char* name;
    std::string (*document)();
    std::size_t oldOdd;
};

void PrintTo(const DocumentCase& document, std::ostream* out) { *out << document.name; }
std::string wayAndDocumentName(
    const ::testing::TestParamInfo<std::tuple<Way, DocumentCase>>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

const DocumentCase kDocuments[] = {
    {"OneBytePages", [] { return std::string(kBlock + 5, '\f'); }, 0},
    {"PagesOfOneToThreeBytes", [] { return randomDocument(kBlock / 2, 1, 3, 41); }, 0},
    {"SixtyFourBytePages", [] { return randomDocument(kBlock + 1000, 64, 64, 42); }, 0},
    {"PagesAroundTheCopyLimit", [] { return randomDocument(2 * kBlock, 1900, 2200, 43); }, 0},
    {"FourKiBPagesOverALongerOldOddFile", [] { return randomDocument(3 * kBlock, 4096, 4096, 44); },
     2 * kBlock},
    {"PagesLongerThanABlock", [] { return randomDocument(4 * kBlock, 1, 3 * kBlock, 45); }, 0},
    {"NoFormFeed", [] { return std::string(3 * kBlock / 2, 'x'); }, 0},
    {"EndsWithAFormFeed", [] { return randomDocument(kBlock, 10, 100, 46) + "\f"; }, 0},
    {"Empty", [] { return std::string(); }, 3},
};

class DocumentsEveryWay : public ::testing::TestWithParam<std::tuple<Way, DocumentCase>> {};

TEST_P(DocumentsEveryWay, AreCopiedAsByteCopyingDoes) {
    const auto& [way, c] = GetParam();
    TempDir dir;
    writeFile(dir.file("doc"), c.document());
    writeFile(dir.file("odd"), std::string(c.oldOdd, 'o'));
    writeFile(dir.file("even"), "");
    Expected expected;
    copyByteAtATime(expected, dir, {"doc", "odd", "even"});

    expectTheSplitOf(dir, expected, realSystemCalls(), way.tuning);
}

INSTANTIATE_TEST_SUITE_P(Ways, DocumentsEveryWay,
                         ::testing::Combine(::testing::ValuesIn(ways()),
                                            ::testing::ValuesIn(kDocuments)),
                         wayAndDocumentName);

// A write that fails part way: a device error or a full disk of the failing output's own, on
// either output, in the first block or a later one, over old bytes or not; and the same with the
// failing output's writer behind, so that what the other wrote past the failing block, over old
// bytes too, is taken back.
TEST_P(SplitEveryWay, StopsAtTheByteWhoseWriteFails) {
    const std::string document = randomDocument(4 * kBlock, 1, 5000, 47);
    struct FailureCase {
        const char* title;
        int slot;
        std::int64_t atByte;  // of what the slot is handed, from 1
        int errnoValue;
        std::size_t oldOdd;
    };
    const FailureCase cases[] = {
        {"the first odd byte", 2, 1, EIO, 0},
        {"inside the first block, even", 3, 100'000, EIO, 0},
        {"a later block, odd, over old bytes", 2, 800'000, EIO, 3 * kBlock},
        {"a later block, even, over old odd bytes", 3, 900'000, EIO, 4 * kBlock},
        {"the odd file's own disk fills", 2, 700'000, ENOSPC, 0},
        {"the even file's own disk fills over old odd bytes", 3, 900'000, ENOSPC, 4 * kBlock},
        {"the second block, even, with the odd over old bytes", 3, 300'000, EIO, 4 * kBlock},
    };
    for (const FailureCase& c : cases)
        for (bool behind : {false, true}) {
            SCOPED_TRACE(std::string(c.title) + (behind ? ", its writer behind" : ""));
            TempDir dir;
            writeFile(dir.file("doc"), document);
            writeFile(dir.file("odd"), std::string(c.oldOdd, 'o'));
            writeFile(dir.file("even"), "");
            Expected expected;
            expected.model.failSlot = c.slot;
            expected.model.failAtByte = c.atByte;
            expected.model.failError = c.errnoValue == ENOSPC ? 61 : 57;
            copyByteAtATime(expected, dir, {"doc", "odd", "even"});
            ASSERT_EQ(expected.model.raised, expected.model.failError);

            FailingCalls failing;
            const std::string failingPath = dir.file(c.slot == 2 ? "odd" : "even");
            if (c.errnoValue == ENOSPC) {
                failing.spacePaths = {failingPath};
                failing.freeBytes = c.atByte - 1;
            } else {
                failing.writePath = failingPath;
                failing.writeBudget = c.atByte - 1;
                failing.writeErrno = c.errnoValue;
            }
            SystemCalls calls = oneAtATime(failing.calls());
            if (behind) calls = heldBack(std::move(calls), failingPath);
            expectTheSplitOf(dir, expected, std::move(calls), GetParam().tuning);
        }
}

// Both outputs draw on one disk's free space: whichever thread's write takes the last of it, the
// files end where byte-at-a-time copying leaves them, and the disk fills for the same output.
const DocumentCase kOnOneDisk[] = {
    {"ShortPages", [] { return randomDocument(2 * kBlock, 1, 90, 48); }, 0},
    {"FourKiBPages", [] { return randomDocument(2 * kBlock, 4096, 4096, 49); }, 0},
    {"LongPages", [] { return randomDocument(2 * kBlock, 1, 300 * kKiB, 50); }, 0},
    {"ShortPagesOverAnOldOddFile", [] { return randomDocument(2 * kBlock, 1, 90, 51); }, kBlock},
};

class FillingDiskEveryWay : public ::testing::TestWithParam<std::tuple<Way, DocumentCase>> {};

TEST_P(FillingDiskEveryWay, IsSharedAsByteCopyingSharesIt) {
    const auto& [way, layout] = GetParam();
    const std::string document = layout.document();
    const long budgets[] = {0, 300'000, static_cast<long>(kBlock) + 12'345,
                            static_cast<long>(2 * kBlock)};
    for (long freeBytes : budgets)
        for (const char* behind : {"", "odd", "even"}) {
            SCOPED_TRACE(std::to_string(freeBytes) + " bytes free, writer behind: " + behind);
            TempDir dir;
            writeFile(dir.file("doc"), document);
            writeFile(dir.file("odd"), std::string(layout.oldOdd, 'o'));
            writeFile(dir.file("even"), "");
            Expected expected;
            expected.model.spaceFiles = {"odd", "even"};
            expected.model.freeBytes = freeBytes;
            copyByteAtATime(expected, dir, {"doc", "odd", "even"});

            FailingCalls failing;
            failing.spacePaths = {dir.file("odd"), dir.file("even")};
            failing.freeBytes = freeBytes;
            SystemCalls calls = oneAtATime(failing.calls());
            if (*behind != '\0') calls = heldBack(std::move(calls), dir.file(behind));
            expectTheSplitOf(dir, expected, std::move(calls), way.tuning);
        }
}

INSTANTIATE_TEST_SUITE_P(Ways, FillingDiskEveryWay,
                         ::testing::Combine(::testing::ValuesIn(ways()),
                                            ::testing::ValuesIn(kOnOneDisk)),
                         wayAndDocumentName);

// The document's reads, made to fail or to bring a signal after a number of them.
struct DocumentReads {
    std::string path;
    int fd = -1;
    int passing = 0;  // reads that go through before the next one fails, or the signal comes
    int failWith = 0;
    bool signalInstead = false;
};

SystemCalls readsOf(const std::shared_ptr<DocumentReads>& reads) {
    SystemCalls calls = realSystemCalls();
    const SystemCalls real = calls;
    calls.open = [real, reads](const char* path, int flags, mode_t mode) {
        const int fd = real.open(path, flags, mode);
        if (path == reads->path) reads->fd = fd;
        return fd;
    };
    calls.pread = [real, reads](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
        if (fd == reads->fd && reads->passing-- == 0) {
            if (!reads->signalInstead) {
                errno = reads->failWith;
                return -1;
            }
            kill(getpid(), SIGTERM);
        }
        return real.pread(fd, buffer, count, offset);
    };
    return calls;
}

// A read that fails: every block before it is written and told first, and the failure is the
// read's own.
TEST_P(SplitEveryWay, WritesEveryBlockBeforeAFailingRead) {
    TempDir dir;
    const std::string document = randomDocument(5 * kBlock, 1, 5000, 52);
    writeFile(dir.file("doc"), document);
    writeFile(dir.file("doc-read"), document.substr(0, 3 * kBlock));
    writeFile(dir.file("odd"), "");
    writeFile(dir.file("even"), "");
    Expected expected;
    expected.model.slotFile[1] = "doc";
    expected.model.slotFile[2] = "odd";
    expected.model.slotFile[3] = "even";
    expected.model.files = {{"doc", document.substr(0, 3 * kBlock)}, {"odd", ""}, {"even", ""}};
    drawProgressRows(expected.screen, expected.state);
    expected.model.run(expected.screen, expected.state);

    auto reads = std::make_shared<DocumentReads>();
    reads->path = dir.file("doc");
    reads->passing = 3;
    reads->failWith = EIO;
    FileSlots slots(readsOf(reads));
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    SplitState state = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen screen;
    drawProgressRows(screen, state);
    const auto end = splitTheWay(slots, screen, state, GetParam().tuning);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->way(), ProgramEnd::Way::Error);
    EXPECT_EQ(end->where().offset, static_cast<std::uint16_t>(Place::SplitRead));
    expected.model.raised = end->code();
    expected.model.raisedAt = Place::SplitRead;
    expectTheSame(expected, dir, screen, state, end);
}

// A signal that comes while the third block is read ends the split once that block is written:
// both files then hold exactly the first three blocks' pages, and are not cut.
TEST_P(SplitEveryWay, EndsOnASignalWithBothFilesAtTheSameBlock) {
    TempDir dir;
    const std::string document = randomDocument(6 * kBlock, 1, 3000, 53);
    writeFile(dir.file("doc"), document);
    writeFile(dir.file("odd"), "");
    writeFile(dir.file("even"), "");
    ModelSplit model;
    model.slotFile[1] = "doc";
    model.slotFile[2] = "odd";
    model.slotFile[3] = "even";
    model.files = {{"doc", document.substr(0, 3 * kBlock)}, {"odd", ""}, {"even", ""}};
    SplitState modelState = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen modelScreen;
    model.run(modelScreen, modelState);

    const SplitTuning tuning = GetParam().tuning;
    const pid_t child = fork();
    if (child == 0) {
        installTerminationHandlers();
        auto reads = std::make_shared<DocumentReads>();
        reads->path = dir.file("doc");
        reads->passing = 2;
        reads->signalInstead = true;
        int status = 1;
        {
            FileSlots slots(readsOf(reads));
            slots.openSlot(1, dir.file("doc"));
            slots.openSlot(2, dir.file("odd"));
            slots.openSlot(3, dir.file("even"));
            SplitState state = freshState("ODD.TXT", "EVEN.TXT");
            TextScreen screen;
            const auto end = splitTheWay(slots, screen, state, tuning);
            if (end && end->way() == ProgramEnd::Way::Signal && end->code() == SIGTERM) status = 0;
        }
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the split did not end on the signal";
    EXPECT_TRUE(readFile(dir.file("odd")) == model.files["odd"]);
    EXPECT_TRUE(readFile(dir.file("even")) == model.files["even"]);
}

// The blocks a split has told its caller of, from the thread it runs on.
class ToldBlocks : public SplitEvents {
public:
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override {
        const std::lock_guard lock(mutex_);
        ends_.push_back(position);
        changed_.notify_all();
    }
    bool cameTo(std::int64_t position) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return !ends_.empty() && ends_.back() == position; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int64_t> ends_;
};

// A pipe that has nothing more to give for now: the block before is told as soon as its shares
// are in their files, even though its writer is slower than the read that then waits. Otherwise
// the progress stands still until the next page comes, which may be never.
TEST_P(SplitEveryWay, BlockIsToldWhileAPipeWaitsForTheNext) {
    TempDir dir;
    writeFile(dir.file("odd"), "");
    writeFile(dir.file("even"), "");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    SystemCalls calls = realSystemCalls();
    calls.pwritev = [written = calls.pwritev](int fd, const iovec* pieces, int count,
                                              off_t offset) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return written(fd, pieces, count, offset);
    };
    CommandSlots slots(std::move(calls));
    slots.adoptDescriptor(1, ends[0], Reading::InOrder, "doc");
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    ToldBlocks told;
    PageTally tally;
    std::thread split([&] { splitPages(slots, told, tally, GetParam().tuning); });
    const std::string page = "one\f";
    ASSERT_EQ(::write(ends[1], page.data(), page.size()), static_cast<ssize_t>(page.size()));
    const bool toldInTime = told.cameTo(static_cast<std::int64_t>(page.size()));
    ::close(ends[1]);
    split.join();
    EXPECT_TRUE(toldInTime) << "the first block was told only once the pipe ended";
    EXPECT_EQ(readFile(dir.file("odd")), page);
    EXPECT_EQ(tally.pages(), 1u);
}

// The null device as either output, the way someone who wants only one half splits: that half
// comes out as byte copying leaves it, the count and rows too, and not one call writes to the
// null device, so that pages of a few bytes do not cost a call each.
TEST_P(SplitEveryWay, WritesNothingToTheNullDevice) {
    // Pages of a few bytes, as many as the sanitizers allow, crossing a block.
    const std::string document =
        randomDocument(plainOrSanitized(2 * kBlock, kBlock) + 3000, 1, 3, 48);
    for (const char* nulled : {"odd", "even"}) {
        SCOPED_TRACE(nulled);
        TempDir dir;
        writeFile(dir.file("doc"), document);
        writeFile(dir.file("odd"), "");
        writeFile(dir.file("even"), "");
        Expected expected;
        copyByteAtATime(expected, dir, {"doc", "odd", "even"});

        SystemCalls calls = realSystemCalls();
        auto nullFd = std::make_shared<std::atomic<int>>(-1);
        auto nullWrites = std::make_shared<std::atomic<int>>(0);
        calls.open = [open = calls.open, nullFd](const char* opened, int flags, mode_t mode) {
            const int fd = open(opened, flags, mode);
            if (fd >= 0 && std::string(opened) == "/dev/null") *nullFd = fd;
            return fd;
        };
        calls.pwritev = [write = calls.pwritev, nullFd, nullWrites](int fd, const iovec* pieces,
                                                                    int count, off_t offset) {
            if (fd == *nullFd) ++*nullWrites;
            return write(fd, pieces, count, offset);
        };
        FileSlots slots(std::move(calls));
        slots.openSlot(1, dir.file("doc"));
        const bool oddNulled = std::string(nulled) == "odd";
        slots.openSlot(2, oddNulled ? std::string("/dev/null") : dir.file("odd"), Naming::AsPath);
        slots.openSlot(3, oddNulled ? dir.file("even") : std::string("/dev/null"), Naming::AsPath);
        SplitState state = freshState("ODD.TXT", "EVEN.TXT");
        TextScreen screen;
        drawProgressRows(screen, state);
        const auto end = splitTheWay(slots, screen, state, GetParam().tuning);

        EXPECT_FALSE(end.has_value());
        const char* kept = oddNulled ? "even" : "odd";
        EXPECT_TRUE(readFile(dir.file(kept)) == expected.model.files.at(kept));
        EXPECT_TRUE(sameGrid(screen, expected.screen));
        EXPECT_EQ(state.pageCounter, expected.state.pageCounter);
        EXPECT_EQ(*nullWrites, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, SplitEveryWay, ::testing::ValuesIn(ways()), wayName);

}  // namespace
}  // namespace morvane

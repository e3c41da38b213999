// The ring's schedule followed step by step, without threads: which block each writer may take,
// when the teller is woken to tell, how a block that went uncleanly halts both writers and what
// the writer ahead then has to take back, and where a stop (a signal) leaves both files.

#include "split/block_schedule.hpp"
#include "support/case_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

using Wait = BlockSchedule::Wait;

constexpr std::size_t kRing = 6;
constexpr std::size_t kTellEvery = 3;

// A schedule whose writers are driven by hand. Every block has bytes for both outputs unless
// told otherwise.
class Ring {
public:
    Ring()
        : schedule([this](std::size_t block, int writer) { return hasShare(block, writer); }, kRing,
                   kTellEvery) {}

    bool hasShare(std::size_t block, int writer) const {
        return block >= empty.size() || !empty[block][static_cast<std::size_t>(writer)];
    }

    // The writer writes its next block; false where the schedule gives it none.
    bool write(int writer, bool clean = true) {
        if (schedule.writerEnds(writer) || !schedule.writerMayStart(writer)) return false;
        const std::size_t block = schedule.begin(writer);
        schedule.finished(writer, block, clean);
        return true;
    }

    // The writer writes blocks until it has finished `count`.
    void writeUpTo(int writer, std::size_t count) {
        while (schedule.finishedSoFar().done[writer] < count) ASSERT_TRUE(write(writer));
    }

    std::vector<std::array<bool, 2>> empty;  // [block][writer]: no bytes of that output
    BlockSchedule schedule;
};

std::vector<std::pair<std::size_t, int>> listOf(const BlockSchedule::TakeBacks& takeBacks) {
    std::vector<std::pair<std::size_t, int>> list;
    for (const BlockSchedule::TakeBack& takeBack : takeBacks)
        list.emplace_back(takeBack.block, takeBack.writer);
    return list;
}

TEST(BlockSchedule, EachWriterGoesAtItsOwnPaceAndTheTellerOnlyOnceBothHaveWritten) {
    Ring ring;
    ring.schedule.release(3);
    ring.schedule.tellerWaits(Wait::Block, 0);
    ASSERT_TRUE(ring.write(0));
    ASSERT_TRUE(ring.write(0));
    ASSERT_TRUE(ring.write(0));
    EXPECT_FALSE(ring.write(0)) << "a block not dealt yet was written";
    EXPECT_FALSE(ring.schedule.tellerMayGoOn()) << "told before the even share was in its file";
    ASSERT_TRUE(ring.write(1));
    EXPECT_TRUE(ring.schedule.tellerMayGoOn());
    EXPECT_TRUE(ring.schedule.bothFinished(0));
    EXPECT_FALSE(ring.schedule.bothFinished(1));
}

// The reader reads ahead as far as the ring lets it, and each block both writers have finished is
// told: a writer that the other does not follow gets as far as the ring, and no further, so a
// SIGKILL, which no stop can follow, leaves the two files at most that many blocks apart.
TEST(BlockSchedule, TheWriterAheadGetsNoFurtherThanTheRingPastTheOneBehind) {
    Ring ring;
    std::size_t read = 0;
    std::size_t told = 0;
    const auto readAndTell = [&] {
        const BlockSchedule::Finished finished = ring.schedule.finishedSoFar();
        while (told < std::min(finished.done[0], finished.done[1])) ring.schedule.told(++told);
        while (ring.schedule.readerMayRead(read)) ring.schedule.read(read++);
        ring.schedule.release(read);
    };
    for (std::size_t behind = 0; behind < 2 * kRing; ++behind) {
        readAndTell();
        while (ring.write(0)) readAndTell();
        EXPECT_EQ(ring.schedule.finishedSoFar().done[0], behind + kRing)
            << "with the even writer " << behind << " blocks in";
        ASSERT_TRUE(ring.write(1));
    }
}

TEST(BlockSchedule, AnOutputWithNothingInABlockPassesItWithoutATurn) {
    Ring ring;
    ring.empty = {{false, true}, {false, true}, {false, false}};
    ring.schedule.release(3);
    EXPECT_EQ(ring.schedule.finishedSoFar().done[1], 2u);
    ring.schedule.tellerWaits(Wait::Block, 1);
    ring.writeUpTo(0, 2);
    EXPECT_TRUE(ring.schedule.tellerMayGoOn());
    // A writer that is writing passes nothing until its write is done.
    Ring busy;
    busy.empty = {{false, false}, {false, true}};
    busy.schedule.release(1);
    const std::size_t block = busy.schedule.begin(1);
    busy.schedule.release(2);
    EXPECT_EQ(busy.schedule.finishedSoFar().done[1], 0u);
    busy.schedule.finished(1, block, true);
    EXPECT_EQ(busy.schedule.finishedSoFar().done[1], 2u);
}

TEST(BlockSchedule, TheReaderReadsIntoAPlaceOnlyOnceTheBlockBeforeInItIsTold) {
    Ring ring;
    EXPECT_TRUE(ring.schedule.readerMayRead(kRing - 1));
    EXPECT_FALSE(ring.schedule.readerMayRead(kRing));
    ring.schedule.told(1);
    EXPECT_TRUE(ring.schedule.readerMayRead(kRing));
    EXPECT_FALSE(ring.schedule.readerMayRead(kRing + 1));
    EXPECT_FALSE(ring.schedule.readerStops());
    ring.schedule.stop();
    EXPECT_TRUE(ring.schedule.readerStops());
}

// When the teller, dealing and telling while the reader reads ahead, is woken: a few written
// blocks at a time, not one.
struct WorkCase {
    const char* title;
    std::size_t released;
    std::size_t written;  // by both writers
    bool halt;            // the odd writer's next block goes uncleanly
    bool readOne;         // the reader has read a block past those dealt
    bool readingEnds;
    bool wakes;
    BlockSchedule::Work found;
};

void PrintTo(const WorkCase& c, std::ostream* out) { *out << c.title; }

class TellerWork : public ::testing::TestWithParam<WorkCase> {};

TEST_P(TellerWork, IsWokenForAFewBlocksOrWhatCannotWait) {
    const WorkCase& c = GetParam();
    Ring ring;
    ring.schedule.release(c.released);
    ring.schedule.tellerWaits(Wait::Work, 0, c.released);
    ring.writeUpTo(0, c.written);
    ring.writeUpTo(1, c.written);
    if (c.halt) {
        ASSERT_TRUE(ring.write(1));
        ASSERT_TRUE(ring.write(0, false));
    }
    if (c.readOne) ring.schedule.read(c.released);
    if (c.readingEnds) ring.schedule.readingEnded();
    EXPECT_EQ(ring.schedule.tellerMayGoOn(), c.wakes);
    if (c.wakes) {
        EXPECT_EQ(ring.schedule.workFound(0, c.released), c.found);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TellerWork, ::testing::Values(
    WorkCase{"one block of several written", 6, 1, false, false, false, false, {}},
    WorkCase{"two written", 6, 2, false, false, false, false, {}},
    WorkCase{"a few written", 6, kTellEvery, false, false, false, true, BlockSchedule::Work::Tell},
    WorkCase{"every block dealt written", 2, 2, false, false, false, true, BlockSchedule::Work::Tell},
    WorkCase{"a block went uncleanly", 6, 1, true, false, false, true, BlockSchedule::Work::Tell},
    WorkCase{"a block read to deal", 6, 0, false, true, false, true, BlockSchedule::Work::Deal},
    WorkCase{"the reading ended", 2, 0, false, false, true, true, BlockSchedule::Work::Ended},
    WorkCase{"nothing dealt, nothing read", 0, 0, false, false, false, false, {}}),
    testing::ByTitle{});
// clang-format on

TEST(BlockSchedule, TheLastBlockIsWaitedForOnlyUntilTheReadingEndsBeforeIt) {
    Ring ring;
    ring.schedule.release(2);
    ring.writeUpTo(0, 2);
    ring.writeUpTo(1, 2);
    ring.schedule.tellerWaits(Wait::Block, 2);
    EXPECT_FALSE(ring.schedule.tellerMayGoOn());
    ring.schedule.readingEnded();
    EXPECT_TRUE(ring.schedule.tellerMayGoOn());
    EXPECT_FALSE(ring.schedule.bothFinished(2)) << "a block never read counted as written";
}

// A block that went uncleanly in one output's share, with the other writer `ahead` blocks past
// it: neither starts another block, the teller is woken, and what the writer ahead wrote past the
// block is all that goes back, newest first; then both go on from the block after it.
struct HaltCase {
    const char* title;
    int failing;         // 0: the odd share failed, 1: the even
    std::size_t failed;  // the block
    std::size_t ahead;   // blocks the other writer finished past it
};

void PrintTo(const HaltCase& c, std::ostream* out) { *out << c.title; }

class HaltedBlock : public ::testing::TestWithParam<HaltCase> {};

TEST_P(HaltedBlock, StopsBothWritersAndTakesBackWhatTheOneAheadWrotePastIt) {
    const HaltCase& c = GetParam();
    const int other = 1 - c.failing;
    Ring ring;
    ring.schedule.release(c.failed + c.ahead + 2);
    ring.writeUpTo(other, c.failed + 1 + c.ahead);
    ring.writeUpTo(c.failing, c.failed);
    ASSERT_TRUE(ring.write(c.failing, false));

    EXPECT_FALSE(ring.write(c.failing)) << "a block after the failed one was begun";
    EXPECT_FALSE(ring.write(other)) << "the writer ahead went on past the failed block";
    ring.schedule.tellerWaits(Wait::Block, c.failed);
    EXPECT_TRUE(ring.schedule.tellerMayGoOn());
    ring.schedule.tellerWaits(Wait::Idle);
    EXPECT_TRUE(ring.schedule.tellerMayGoOn());

    std::vector<std::pair<std::size_t, int>> expected;
    for (std::size_t later = c.failed + c.ahead; later > c.failed; --later)
        expected.emplace_back(later, other);
    EXPECT_EQ(listOf(BlockSchedule::pastBlock(c.failed, ring.schedule.finishedSoFar().done)),
              expected);

    ring.schedule.rewindTo(c.failed + 1);
    ring.schedule.resume();
    for (int writer : {0, 1}) {
        ASSERT_TRUE(ring.schedule.writerMayStart(writer));
        EXPECT_EQ(ring.schedule.begin(writer), c.failed + 1) << "writer " << writer;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HaltedBlock, ::testing::Values(
    HaltCase{"odd share fails, even in step", 0, 2, 0},
    HaltCase{"odd share fails, even one ahead", 0, 2, 1},
    HaltCase{"odd share fails in the first block, even three ahead", 0, 0, 3},
    HaltCase{"even share fails, odd two ahead", 1, 1, 2},
    HaltCase{"even share fails in the ring's last place", 1, kRing - 1, 0}),
    testing::ByTitle{});
// clang-format on

TEST(BlockSchedule, TheWriterBehindAFailureCatchesUpWithTheFailedBlockAndNoFurther) {
    Ring ring;
    ring.schedule.release(kRing);
    ring.writeUpTo(0, 3);
    ASSERT_TRUE(ring.write(0, false));  // block 3
    ring.writeUpTo(1, 4);
    EXPECT_FALSE(ring.write(1));
    EXPECT_TRUE(listOf(BlockSchedule::pastBlock(3, ring.schedule.finishedSoFar().done)).empty());
    // The halt is at the earlier of two failed blocks, whichever failed first.
    Ring two;
    two.schedule.release(kRing);
    two.writeUpTo(1, 1);
    ASSERT_TRUE(two.write(1, false));  // block 1
    ASSERT_TRUE(two.write(0, false));  // block 0
    EXPECT_EQ(two.schedule.stopped().halted, 0u);
}

TEST(BlockSchedule, TheTellerPutsABlockRightOnlyOnceNeitherWriterIsWriting) {
    for (int failing : {0, 1}) {
        Ring ring;
        ring.schedule.release(3);
        ASSERT_TRUE(ring.write(failing, false));
        const std::size_t block = ring.schedule.begin(1 - failing);
        ring.schedule.tellerWaits(Wait::Idle);
        EXPECT_FALSE(ring.schedule.tellerMayGoOn()) << "writer " << 1 - failing << " is writing";
        ring.schedule.finished(1 - failing, block, true);
        EXPECT_TRUE(ring.schedule.tellerMayGoOn());
    }
}

// A stop (a signal, an error raised): the writer behind catches up with the one ahead, so that
// both files end at the same block, unless a block went uncleanly and was not put right; then
// both go back to that block's start.
struct StopCase {
    const char* title;
    std::size_t odd;       // blocks the odd writer finished cleanly
    std::size_t even;      // and the even
    bool oddFailsNext;     // the odd writer's next block went uncleanly
    std::size_t putRight;  // blocks the teller has put right
    std::size_t end;       // where both writers stop
    std::vector<std::pair<std::size_t, int>> takenBack;
    std::size_t blockToo;  // both outputs of this block go back too
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.title; }

class Stop : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stop, LeavesBothFilesAtTheSameBlock) {
    const StopCase& c = GetParam();
    Ring ring;
    ring.schedule.release(kRing);
    ring.writeUpTo(0, c.odd);
    ring.writeUpTo(1, c.even);
    if (c.oddFailsNext) {
        ASSERT_TRUE(ring.write(0, false));
    }
    ring.schedule.stop();
    for (int writer : {0, 1})
        while (ring.write(writer)) {
        }
    EXPECT_TRUE(ring.schedule.writerEnds(0));
    EXPECT_TRUE(ring.schedule.writerEnds(1));
    const BlockSchedule::Stopped stopped = ring.schedule.stopped();
    EXPECT_EQ(stopped.end, c.end);
    const BlockSchedule::AtStop atStop = BlockSchedule::atStop(stopped, c.putRight);
    EXPECT_EQ(listOf(atStop.past), c.takenBack);
    EXPECT_EQ(atStop.blockToo, c.blockToo);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Stop, ::testing::Values(
    StopCase{"writers in step", 3, 3, false, 3, 3, {}, BlockSchedule::kNone},
    StopCase{"even two ahead: odd catches up", 2, 4, false, 2, 4, {}, BlockSchedule::kNone},
    StopCase{"nothing written yet", 0, 0, false, 0, 0, {}, BlockSchedule::kNone},
    StopCase{"odd failed, even ahead, not put right", 2, 5, true, 2, 3, {{4, 1}, {3, 1}}, 2},
    StopCase{"odd failed in step, not put right", 1, 2, true, 1, 2, {}, 1},
    StopCase{"odd failed and was put right", 1, 3, true, 2, 2, {}, BlockSchedule::kNone}),
    testing::ByTitle{});
// clang-format on

}  // namespace
}  // namespace morvane

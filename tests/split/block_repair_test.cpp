// What a block's failed writes leave, planned without files: the failure that comes first in the
// document wins, and each output keeps exactly its bytes before the failing byte.

#include "split/block_repair.hpp"
#include "support/case_names.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

// Pages: "aaaa\f" odd [0,5), "bb\f" even [5,8), "cccccc\f" odd [8,15), "dd" even [15,17).
// The odd share is 12 bytes, the even 5.
const std::string kBlock = "aaaa\fbb\fcccccc\fdd";

struct Pages {
    explicit Pages(int firstWriter = 0, const std::string& bytes = kBlock)
        : ends(bytes.size() + 1),
          pages(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), firstWriter,
                ends.data()) {}
    std::vector<std::uint32_t> ends;
    BlockPages pages;
};

TEST(BlockPages, TellWhoseEachByteIsAndTheBreaksBeforeIt) {
    const Pages odd;
    ASSERT_EQ(odd.pages.count(), 4u);
    EXPECT_EQ(odd.pages.writerOf(2), 0);
    EXPECT_EQ(odd.pages.end(2), 15u);
    EXPECT_EQ(odd.pages.byteOf(0, 7), 10u);  // the third byte of page 3
    EXPECT_EQ(odd.pages.byteOf(1, 4), 16u);  // the last byte
    EXPECT_EQ(odd.pages.byteOf(1, 5), 17u);  // past the share: the block's size
    EXPECT_EQ(odd.pages.shareBefore(1, 10), 3u);
    EXPECT_EQ(odd.pages.shareBefore(0, 6), 5u);
    EXPECT_EQ(odd.pages.breaksBefore(7), 1u);  // page 2's form feed is byte 7
    EXPECT_EQ(odd.pages.breaksBefore(8), 2u);
    EXPECT_EQ(odd.pages.breaksBefore(17), 3u);  // the last page has none
    // The first page to the even output turns every page's output round.
    const Pages even(1);
    EXPECT_EQ(even.pages.byteOf(1, 7), 10u);
    EXPECT_EQ(even.pages.shareBefore(0, 10), 3u);
    // Form feeds only: a page each.
    const Pages feeds(0, "\f\f\f");
    EXPECT_EQ(feeds.pages.count(), 3u);
    EXPECT_EQ(feeds.pages.byteOf(1, 0), 1u);
}

// On one thread the odd share goes first, and the even one no further than the byte before the
// odd's failure, so that nothing of it needs taking back.
TEST(BlockPages, LimitTheEvenShareToTheBytesBeforeTheOddsFailure) {
    const Pages pages;
    const struct {
        std::size_t oddWritten;
        std::size_t evenLimit;
    } cases[] = {{0, 0}, {4, 0}, {5, 3}, {11, 3}, {12, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(pages.pages.shareBefore(1, pages.pages.byteOf(0, c.oddWritten)), c.evenLimit)
            << "odd failed after " << c.oddWritten;
}

struct RepairCase {
    const char* title;
    ShareWrite odd;
    ShareWrite even;
    BlockRepair::Kind kind;
    int failed;
    std::size_t at;
    std::size_t keepOdd;
    std::size_t keepEven;
};

void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.title; }

class Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Repair, KeepsWhatByteCopyingWouldHaveWrittenBeforeTheFirstFailure) {
    const RepairCase& c = GetParam();
    const ShareWrite writes[2] = {c.odd, c.even};
    const Pages pages;
    EXPECT_EQ(needsRepair(writes), c.kind != BlockRepair::Kind::None);
    const BlockRepair repair = planBlockRepair(writes, pages.pages);
    EXPECT_EQ(repair.kind, c.kind);
    if (c.kind != BlockRepair::Kind::TakeBackPast && c.kind != BlockRepair::Kind::AgainInOrder)
        return;
    EXPECT_EQ(repair.failed, c.failed);
    EXPECT_EQ(repair.at, c.at);
    EXPECT_EQ(repair.keep[0], c.keepOdd);
    EXPECT_EQ(repair.keep[1], c.keepEven);
}

using Kind = BlockRepair::Kind;
const ShareWrite kClean{};
const ShareWrite kNotKept{false, std::nullopt, false};
ShareWrite failedAfter(std::size_t bytes, bool diskFull = false) { return {true, bytes, diskFull}; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Repair, ::testing::Values(
    RepairCase{"both clean", kClean, kClean, Kind::None, -1, 0, 0, 0},
    RepairCase{"odd share fails in its second page", failedAfter(7), kClean, Kind::TakeBackPast, 0, 10, 7, 3},
    RepairCase{"odd share fails on its first byte", failedAfter(0), kClean, Kind::TakeBackPast, 0, 0, 0, 0},
    RepairCase{"even share fails in its last page", kClean, failedAfter(4), Kind::TakeBackPast, 1, 16, 12, 4},
    RepairCase{"both fail, the even earlier", failedAfter(7), failedAfter(1), Kind::TakeBackPast, 1, 6, 5, 1},
    RepairCase{"both fail, the odd earlier", failedAfter(2), failedAfter(4), Kind::TakeBackPast, 0, 2, 2, 0},
    RepairCase{"the disk fills in the even share", kClean, failedAfter(3, true), Kind::AgainInOrder, 1, 15, 12, 3},
    RepairCase{"the disk fills after an earlier odd failure", failedAfter(1), failedAfter(3, true), Kind::TakeBackPast, 0, 1, 1, 0},
    RepairCase{"odd old bytes not kept", kNotKept, kClean, Kind::InOrder, -1, 0, 0, 0},
    RepairCase{"even old bytes not kept, odd failed", failedAfter(2), kNotKept, Kind::InOrder, -1, 0, 0, 0}),
    testing::ByTitle{});
// clang-format on

}  // namespace
}  // namespace morvane

/*
 * Checks what a progress line says and when it is written, using made-up times in place of a real
 * clock. progressText is compared as whole strings. ProgressLine gets time points counted from a
 * zero start and writes into Drawn, which keeps one entry for each write, so the tests can count
 * redraws and see that early updates leave none.
 */
#include "cli/progress_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ProgressText, GivesBytesShareRateAndTimeLeft) {
    EXPECT_EQ(progressText(512u << 20, 1u << 30, seconds(2)),
              "512.0 MiB of 1.0 GiB, 50%, 256.0 MiB/s, 0:02 left");
    EXPECT_EQ(progressText(100, 400, seconds(1)), "100 B of 400 B, 25%, 100 B/s, 0:03 left");
    EXPECT_EQ(progressText(3u << 20, std::nullopt, seconds(3)), "3.0 MiB, 1.0 MiB/s");
    // 3600 bytes are left at 1 B/s, which is one hour; the share of 1 in 3601 shows as 0%.
    EXPECT_EQ(progressText(1, 3601, seconds(1)), "1 B of 3.5 KiB, 0%, 1 B/s, 1:00:00 left");
    // A document that grew past its size at the start: no share, no time left.
    EXPECT_EQ(progressText(2048, 1024, seconds(1)), "2.0 KiB, 2.0 KiB/s");
}

struct Drawn {
    std::vector<std::string> writes;
    // The callback keeps this, so the Drawn must outlive the line and stay in place.
    ProgressLine line(ProgressClock::time_point start) {
        return ProgressLine([this](std::string_view text) { writes.emplace_back(text); }, start);
    }
};

TEST(ProgressLine, AppearsAfterHalfASecondAndRedrawsAtMostTenTimesASecond) {
    Drawn drawn;
    const ProgressClock::time_point start{};
    ProgressLine line = drawn.line(start);
    line.beginPhase(1000, start);
    line.update(100, start + milliseconds(499));
    EXPECT_TRUE(drawn.writes.empty());
    line.update(500, start + milliseconds(500));
    ASSERT_EQ(drawn.writes.size(), 1u);
    // 500 bytes in half a second make 1000 B/s; the half second left shows as 0:01.
    EXPECT_EQ(drawn.writes[0], "\rmorvane: 500 B of 1000 B, 50%, 1000 B/s, 0:01 left\x1b[K");
    // 99 ms after the last draw is too soon; 100 ms is enough.
    line.update(600, start + milliseconds(599));
    EXPECT_EQ(drawn.writes.size(), 1u);
    line.update(600, start + milliseconds(600));
    EXPECT_EQ(drawn.writes.size(), 2u);
    line.erase();
    EXPECT_EQ(drawn.writes.back(), "\r\x1b[K");
    line.erase();
    EXPECT_EQ(drawn.writes.size(), 3u) << "erased once";
}

TEST(ProgressLine, ShortSplitLeavesNothing) {
    Drawn drawn;
    const ProgressClock::time_point start{};
    ProgressLine line = drawn.line(start);
    line.update(1 << 30, start + milliseconds(300));
    line.erase();
    EXPECT_TRUE(drawn.writes.empty());
}

TEST(ProgressLine, MeasuresTheRateFromThePhasesStart) {
    Drawn drawn;
    const ProgressClock::time_point start{};
    ProgressLine line = drawn.line(start);
    // Counted from the line's own start, 2048 bytes over 11 seconds would give about 186 B/s.
    line.beginPhase(std::nullopt, start + seconds(10));
    line.update(2048, start + seconds(11));
    ASSERT_EQ(drawn.writes.size(), 1u);
    EXPECT_EQ(drawn.writes[0], "\rmorvane: 2.0 KiB, 2.0 KiB/s\x1b[K");
}

}  // namespace
}  // namespace morvane

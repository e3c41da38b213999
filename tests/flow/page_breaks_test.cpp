#include "flow/page_breaks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"
#include "split_fixture.hpp"

namespace morvane {
namespace {

using testing::drawProgressRows;
using testing::freshState;
using testing::modelRefresh;
using testing::sameGrid;

struct BreaksCase {
    std::int16_t firstCounter;
    std::size_t count;
    std::size_t oddLength;
    std::size_t evenLength;
};

void PrintTo(const BreaksCase& c, std::ostream* out) {
    *out << c.count << " breaks from page " << c.firstCounter << ", names of " << c.oddLength
         << " and " << c.evenLength << " bytes";
}

class PageBreakRun : public ::testing::TestWithParam<BreaksCase> {};

// A run of page breaks leaves the grid, the counter and the tags as refreshing after every one.
TEST_P(PageBreakRun, LeavesWhatEveryRefreshWouldLeave) {
    const BreaksCase& c = GetParam();
    SplitState each = freshState(std::string(c.oddLength, 'O'), std::string(c.evenLength, 'E'));
    each.pageCounter = c.firstCounter;
    SplitState run = each;
    TextScreen eachScreen, runScreen;
    drawProgressRows(eachScreen, each);
    drawProgressRows(runScreen, run);
    for (std::size_t i = 0; i < c.count; ++i) {
        std::swap(each.currentTag, each.otherTag);
        modelRefresh(eachScreen, each);
    }
    showPageBreaks(runScreen, run, c.count);
    EXPECT_TRUE(sameGrid(runScreen, eachScreen));
    EXPECT_EQ(run.pageCounter, each.pageCounter);
    EXPECT_EQ(run.currentTag, each.currentTag);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Counters, PageBreakRun,
    ::testing::Values(BreaksCase{1, 0, 12, 8}, BreaksCase{1, 1, 12, 8}, BreaksCase{1, 2, 12, 8},
                      BreaksCase{1, 3, 45, 8}, BreaksCase{1, 4, 8, 45}, BreaksCase{1, 1000, 45, 3},
                      BreaksCase{5, 7, 130, 1}, BreaksCase{9990, 20, 200, 44},
                      BreaksCase{32760, 20, 45, 2},       // over the wrap: the numbers narrow
                      BreaksCase{-32768, 40000, 12, 8},   // up through every width and back
                      BreaksCase{30000, 12000, 3, 3},
                      BreaksCase{-32768, 40000, 2, 45},   // a long name rewrites all of row 11
                      BreaksCase{-12, 30, 12, 8}, BreaksCase{-100001 % 32768, 5, 60, 60},
                      BreaksCase{1, 70000, 1, 255}));
// clang-format on

}  // namespace
}  // namespace morvane

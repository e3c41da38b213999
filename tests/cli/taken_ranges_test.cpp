#include "cli/taken_ranges.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "split/page_selection.hpp"

namespace morvane {
namespace {

struct TakenCase {
    std::string asked;
    std::uint64_t documentPages;
    std::string taken;
    bool cut;
};

TEST(TakenRanges, CutAtTheLastPageAndSayWhenTheyWere) {
    const TakenCase cases[] = {
        {"2-4", 7, "2-4", false}, {"2-4,6-", 7, "2-4,6-7", false},  // an open end is no cut
        {"5-9", 7, "5-7", true},                                    // past the end
        {"3,7", 7, "3,7", false},                                   // up to the last page exactly
        {"3,8-", 7, "3", true},                         // a range that begins after the end
        {"8", 7, "", true},       {"1-", 0, "", true},  // an empty document has no first page
        {"7-7", 7, "7", false},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.asked + " of " + std::to_string(c.documentPages));
        const RangesRead read = readPageRanges(c.asked);
        ASSERT_TRUE(read.complaint.empty()) << read.complaint;
        EXPECT_EQ(pageRangesText(takenRanges(read.ranges, c.documentPages)), c.taken);
        EXPECT_EQ(rangesCut(read.ranges, c.documentPages), c.cut);
    }
}

}  // namespace
}  // namespace morvane

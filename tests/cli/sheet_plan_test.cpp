// Which page lands on which side of which sheet, for both stackings, with and without padding.

#include "cli/sheet_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morvane {
namespace {

std::string pageName(std::uint64_t page) {
    return page == kEmptyPage ? "empty" : std::to_string(page);
}

// "1/2 3/4 5/-": each sheet's front and back, '-' for a back that is not printed.
std::string sheetsOf(const SheetPlan& plan) {
    std::string shown;
    for (std::uint64_t at = 0; at < plan.sheets(); ++at) {
        const Sheet sheet = plan.sheet(at);
        if (!shown.empty()) shown += ' ';
        shown += pageName(sheet.front) + "/" + (sheet.back ? pageName(*sheet.back) : "-");
    }
    return shown;
}

std::string evenJobOf(const SheetPlan& plan) {
    std::string shown;
    for (std::uint64_t at = 0; at < plan.evenJobPages(); ++at)
        shown += (at > 0 ? " " : "") + pageName(plan.evenJobPage(at));
    return shown;
}

struct PlanCase {
    std::uint64_t pages;
    Stacking stacking;
    bool pad;
    std::string sheets;
    std::string evenJob;
    std::uint64_t backs;
    std::optional<std::uint64_t> leftover;
};

TEST(SheetPlan, PutsEachBackOnTheSheetOfThePageBeforeIt) {
    const auto down = Stacking::FaceDown;
    const auto up = Stacking::FaceUp;
    for (const PlanCase& c : {
             PlanCase{1, down, false, "1/-", "", 0, std::nullopt},
             PlanCase{1, down, true, "1/-", "", 0, std::nullopt},
             PlanCase{1, up, false, "1/-", "", 0, std::nullopt},
             PlanCase{2, down, false, "1/2", "2", 1, std::nullopt},
             PlanCase{2, up, true, "1/2", "2", 1, std::nullopt},
             PlanCase{3, down, false, "1/2 3/-", "2", 1, 3},
             PlanCase{3, down, true, "1/2 3/empty", "2 empty", 1, 3},
             PlanCase{3, up, false, "1/2 3/empty", "empty 2", 1, 3},
             PlanCase{9, down, false, "1/2 3/4 5/6 7/8 9/-", "2 4 6 8", 4, 9},
             PlanCase{9, down, true, "1/2 3/4 5/6 7/8 9/empty", "2 4 6 8 empty", 4, 9},
             PlanCase{9, up, false, "1/2 3/4 5/6 7/8 9/empty", "empty 8 6 4 2", 4, 9},
             PlanCase{10, down, true, "1/2 3/4 5/6 7/8 9/10", "2 4 6 8 10", 5, std::nullopt},
             PlanCase{10, up, false, "1/2 3/4 5/6 7/8 9/10", "10 8 6 4 2", 5, std::nullopt},
         }) {
        const SheetPlan plan(c.pages, c.stacking, c.pad);
        const std::string name = std::to_string(c.pages) + " pages " +
                                 (c.stacking == up ? "face up" : "face down") +
                                 (c.pad ? " padded" : "");
        EXPECT_EQ(sheetsOf(plan), c.sheets) << name;
        EXPECT_EQ(evenJobOf(plan), c.evenJob) << name;
        EXPECT_EQ(plan.backPages(), c.backs) << name;
        EXPECT_EQ(plan.leftoverPage(), c.leftover) << name;
        EXPECT_EQ(plan.oddJobPages(), plan.sheets()) << name;
    }
}

TEST(SheetPlan, ThirtyNinePagesLeaveTheTwentiethSheetOver) {
    for (const bool pad : {false, true}) {
        const SheetPlan plan(39, Stacking::FaceDown, pad);
        EXPECT_EQ(plan.sheets(), 20u);
        EXPECT_EQ(plan.oddJobPage(19), 39u);
        EXPECT_EQ(plan.backPages(), 19u);
        EXPECT_EQ(plan.evenJobPages(), pad ? 20u : 19u);
        EXPECT_EQ(plan.leftoverPage(), std::optional<std::uint64_t>(39));
        EXPECT_FALSE(plan.leftoverFirst());
        EXPECT_EQ(plan.sheet(19).back,
                  pad ? std::optional<std::uint64_t>(kEmptyPage) : std::optional<std::uint64_t>());
    }
    const SheetPlan up(39, Stacking::FaceUp, false);
    EXPECT_TRUE(up.padded());
    EXPECT_TRUE(up.leftoverFirst());
    EXPECT_EQ(up.evenJobPage(0), kEmptyPage);
    EXPECT_EQ(up.evenJobPage(1), 38u);
    EXPECT_EQ(up.evenJobPage(19), 2u);
}

// The stack as the hands move it: face down it is turned over and page 1's sheet goes in first,
// a leftover sheet that is not padded taken out; face up it goes back as it lies, the last
// sheet first. The n-th sheet that goes in gets the even job's n-th page, which must be the
// back the plan gives that sheet.
TEST(SheetPlan, TheEvenJobMeetsTheSheetsInTheOrderTheStackFeedsThem) {
    for (const Stacking stacking : {Stacking::FaceDown, Stacking::FaceUp})
        for (const bool pad : {false, true})
            for (std::uint64_t pages = 1; pages <= 41; ++pages) {
                const SheetPlan plan(pages, stacking, pad);
                std::vector<std::uint64_t> fed;  // sheets by their index, in the order they go in
                for (std::uint64_t at = 0; pages > 1 && at < plan.sheets(); ++at)
                    fed.push_back(stacking == Stacking::FaceDown ? at : plan.sheets() - 1 - at);
                if (plan.leftoverPage() && !plan.padded()) {
                    ASSERT_EQ(stacking, Stacking::FaceDown) << pages;
                    ASSERT_EQ(plan.oddJobPage(fed.back()), *plan.leftoverPage());
                    fed.pop_back();
                }
                ASSERT_EQ(fed.size(), plan.evenJobPages()) << pages;
                for (std::uint64_t at = 0; at < fed.size(); ++at) {
                    const Sheet sheet = plan.sheet(fed[at]);
                    ASSERT_TRUE(sheet.back.has_value()) << pages << " sheet " << fed[at];
                    EXPECT_EQ(plan.evenJobPage(at), *sheet.back) << pages << " fed " << at;
                    if (*sheet.back != kEmptyPage) {
                        EXPECT_EQ(*sheet.back, sheet.front + 1);
                    }
                }
            }
}

}  // namespace
}  // namespace morvane

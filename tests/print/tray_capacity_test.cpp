// How many sheets a printer's trays hold, from the values of its printer-input-tray and
// printer-output-tray as printers word them.

#include "print/tray_capacity.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

// Runs one check over a table of tray lists, comparing the count from capacityOf with the expected
// one. Input and output trays share a list, and the smallest usable maxcapacity is the answer.
// Trays without a usable value are passed over, and 0 is expected when none is left.
struct CapacityCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> trays;
    int capacity;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CapacityCase.
void PrintTo(const CapacityCase& c, std::ostream* out) { *out << c.name; }

class TrayCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(TrayCapacity, IsTheSmallestTheTraysSay) {
    EXPECT_EQ(tray_capacity::capacityOf(GetParam().trays), GetParam().capacity);
}

constexpr const char* kTray1 =
    "type=sheetFeedAutoRemovableTray;mediafeed=0;mediaxfeed=0;maxcapacity=250;level=-2;status=0;"
    "name=Tray1;";
// Holds fewer than kTray1, so the two together give min(250, 150) = 150 in either order.
constexpr const char* kFaceDownBin =
    "type=unRemovableBin;maxcapacity=150;remaining=-3;status=0;name=Face Down Bin;"
    "stackingorder=firstToLast;pagedelivery=faceDown;presentationdirection=toBottom;";

// Some rows catch a near miss: reading "12x" up to the x would give 12, finding the key inside
// unitmaxcapacity would give 5, and counting the manual feed would give 1 instead of 250.
INSTANTIATE_TEST_SUITE_P(
    Trays, TrayCapacity,
    ::testing::Values(
        CapacityCase{"none", {}, 0}, CapacityCase{"one_input_tray", {kTray1}, 250},
        CapacityCase{"the_output_bin_holds_fewer", {kTray1, kFaceDownBin}, 150},
        CapacityCase{"order_does_not_matter", {kFaceDownBin, kTray1}, 150},
        // -2 is "unknown", -1 "other"; neither is a count of sheets.
        CapacityCase{"unknown_capacity", {"type=other;maxcapacity=-2;name=Tray2;"}, 0},
        CapacityCase{"unknown_beside_a_known", {"maxcapacity=-1;", kTray1}, 250},
        CapacityCase{"zero_says_nothing", {"maxcapacity=0;", "maxcapacity=500;"}, 500},
        CapacityCase{"no_capacity_key", {"type=sheetFeedAutoRemovableTray;level=40;"}, 0},
        // A key that only ends with the name is another key.
        CapacityCase{"key_named_alike", {"unitmaxcapacity=5;maxcapacity=300;"}, 300},
        CapacityCase{"last_pair_without_semicolon", {"name=Tray1;maxcapacity=80"}, 80},
        CapacityCase{"not_a_number", {"maxcapacity=lots;", "maxcapacity=12x;", "maxcapacity=;"}, 0},
        CapacityCase{"too_large_to_count", {"maxcapacity=99999999999999999999;"}, 0},
        CapacityCase{"manual_feed_left_out",
                     {"type=sheetFeedManual;maxcapacity=1;name=Bypass;", kTray1},
                     250}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvane

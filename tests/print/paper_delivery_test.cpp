// How a printer's attributes say it delivers its sheets, and which of them said it: the queue's
// default page delivery first, then the default bin by its name or its tray's entry, then a bin
// that is the only one.

#include "print/paper_delivery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.hpp"

namespace morvane {
namespace {

using paper_delivery::DeliveryAttributes;

struct DeliveryCase {
    const char* title;
    DeliveryAttributes attributes;
    PaperDelivery delivery;
    std::string said;
};
void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.title; }

class PaperDeliveryOf : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(PaperDeliveryOf, IsReadFromTheAttributeThatSaysIt) {
    const DeliveryCase& c = GetParam();
    const paper_delivery::Delivery read = paper_delivery::deliveryOf(c.attributes);
    EXPECT_EQ(read.delivery, c.delivery);
    EXPECT_EQ(read.said, c.said);
}

const std::string kUpperFaceDown =
    "type=unRemovableBin;maxcapacity=250;remaining=-3;status=0;name=upper;stackingorder="
    "firstToLast;pagedelivery=faceDown;offsetting=none;";
const std::string kRearFaceUp =
    "type=unRemovableBin;maxcapacity=50;remaining=-3;status=0;name=rear;stackingorder="
    "lastToFirst;pagedelivery=faceUp;";

INSTANTIATE_TEST_SUITE_P(
    Printers, PaperDeliveryOf,
    ::testing::Values(
        DeliveryCase{"nothing_said", {}, PaperDelivery::Unknown, ""},
        DeliveryCase{"face_up_bin",
                     {"face-up", {"face-up", "face-down"}, {}, ""},
                     PaperDelivery::FaceUp,
                     "output-bin-default=face-up"},
        DeliveryCase{"face_down_bin",
                     {"face-down", {"face-down"}, {}, ""},
                     PaperDelivery::FaceDown,
                     "output-bin-default=face-down"},
        // The queue's own setting is its admin's word for this printer, over the driver's bin.
        DeliveryCase{"page_delivery_over_the_bin",
                     {"face-down", {"face-down"}, {}, "reverse-order-face-up"},
                     PaperDelivery::FaceUp,
                     "page-delivery-default=reverse-order-face-up"},
        // Our jobs pin the order: only the face counts.
        DeliveryCase{"page_delivery_same_order_face_down",
                     {"", {}, {}, "same-order-face-down"},
                     PaperDelivery::FaceDown,
                     "page-delivery-default=same-order-face-down"},
        DeliveryCase{"page_delivery_without_a_face",
                     {"", {}, {}, "system-specified"},
                     PaperDelivery::Unknown,
                     ""},
        DeliveryCase{"named_bin_by_its_tray_name",
                     {"rear", {"upper", "rear"}, {kUpperFaceDown, kRearFaceUp}, ""},
                     PaperDelivery::FaceUp,
                     "printer-output-tray pagedelivery=faceUp"},
        // Trays that do not name their bins are in the order of the bins.
        DeliveryCase{"named_bin_by_its_place",
                     {"upper",
                      {"rear", "upper"},
                      {"type=unRemovableBin;pagedelivery=faceUp;",
                       "type=unRemovableBin;pagedelivery=faceDown;"},
                      ""},
                     PaperDelivery::FaceDown,
                     "printer-output-tray pagedelivery=faceDown"},
        DeliveryCase{"tray_with_stacking_order_alone",
                     {"rear", {"rear"}, {"name=rear;stackingorder=lastToFirst"}, ""},
                     PaperDelivery::FaceUp,
                     "printer-output-tray stackingorder=lastToFirst"},
        // A key that only ends like the one looked for is not it.
        DeliveryCase{"tray_key_read_whole",
                     {"rear", {"rear"}, {"name=rear;xpagedelivery=faceUp;"}, ""},
                     PaperDelivery::Unknown,
                     ""},
        // What cupsd reports for a PPD's bins: names, and no trays to say how they stack.
        DeliveryCase{"named_bins_without_trays",
                     {"rear", {"upper", "rear"}, {}, ""},
                     PaperDelivery::Unknown,
                     ""},
        DeliveryCase{"the_only_bin",
                     {"", {"face-up"}, {}, ""},
                     PaperDelivery::FaceUp,
                     "output-bin-supported=face-up"},
        DeliveryCase{"the_only_tray",
                     {"", {"main"}, {"name=main;pagedelivery=faceDown"}, ""},
                     PaperDelivery::FaceDown,
                     "printer-output-tray pagedelivery=faceDown"},
        // Of several bins with none the default, none is the one a job goes to.
        DeliveryCase{"several_bins_no_default",
                     {"", {"face-up", "face-down"}, {}, ""},
                     PaperDelivery::Unknown,
                     ""}),
    testing::ByTitle{});

}  // namespace
}  // namespace morvane

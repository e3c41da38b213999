// Where --print's stacking comes from: an option given, else the printer's profile, else what the
// printer says of its delivery, else face down; and what comes with each.

#include "cli/stacking_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_names.hpp"

namespace morvane {
namespace {

// Runs chooseStacking over a table of cases, each mixing what the command line asked, a stored
// profile or none, and what the printer says of its delivery. learnt() and saying() build the last
// two inputs; the one test body turns a row into a SplitRequest, makes the call and compares the
// stacking, its source, the rotation and the words for the question. learnt() fixes the tray face
// and the leading edge, and the test body expects those same two values by name, so both places
// have to change together.
PrinterProfile learnt(Stacking stacking, bool rotateBacks) {
    PrinterProfile profile;
    profile.destination = "q";
    profile.stacking = stacking;
    profile.trayFace = TrayFace::PrintedSideDown;
    profile.leadingEdge = LeadingEdge::Bottom;
    profile.rotateBacks = rotateBacks;
    return profile;
}

DestinationTraits saying(PaperDelivery delivery) {
    DestinationTraits traits;
    traits.delivery = delivery;
    // For Unknown the text keeps its default, as for a printer that says nothing. The printerSaid
    // column repeats these strings letter for letter.
    if (delivery != PaperDelivery::Unknown)
        traits.deliverySaid = delivery == PaperDelivery::FaceUp ? "output-bin-default=face-up"
                                                                : "output-bin-default=face-down";
    return traits;
}

// The fields from option to printer go in, those from stacking on must come out. The rows are
// filled by position, so a field added in the middle shifts the ones after it.
struct ChoiceCase {
    const char* title;
    std::optional<Stacking> option;  // --face-up or --face-down
    bool rotateOption;               // --rotate-backs
    std::optional<PrinterProfile> profile;
    PaperDelivery printer;
    Stacking stacking;
    StackingSource source;
    bool rotateBacks;
    bool profileWords;  // the question has the profile's tray and edge
    // Filled only in rows where the printer decides. When a profile or an option wins, the
    // printer's words must be gone, even though saying() supplied them.
    std::string printerSaid;
};
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.title; }

class StackingChoiceOf : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(StackingChoiceOf, FollowsTheOptionThenTheProfileThenThePrinter) {
    const ChoiceCase& c = GetParam();
    SplitRequest request;
    // A row without an option leaves both fields at their defaults, which lets the profile or the
    // printer decide.
    if (c.option) {
        request.stacking = *c.option;
        request.stackingGiven = true;
    }
    request.rotateBacks = c.rotateOption;
    const StackingChoice choice = chooseStacking(request, c.profile, saying(c.printer));
    EXPECT_EQ(choice.stacking, c.stacking);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.rotateBacks, c.rotateBacks);
    // Compared with the flag in both directions, so that words kept from an overridden profile
    // fail as well: option_over_profile passes a profile and expects neither.
    EXPECT_EQ(choice.words.trayFace.has_value(), c.profileWords);
    EXPECT_EQ(choice.words.leadingEdge.has_value(), c.profileWords);
    if (c.profileWords) {
        EXPECT_EQ(choice.words.trayFace, TrayFace::PrintedSideDown);
        EXPECT_EQ(choice.words.leadingEdge, LeadingEdge::Bottom);
    }
    EXPECT_EQ(choice.words.printerSaid, c.printerSaid);
}

// The backs are rotated if the option or the profile in use asks for it:
// rotate_option_with_profile gets true over a profile that has false, and profile_over_printer
// takes true from the profile. In option_over_profile the profile's true is dropped together with
// its stacking.
INSTANTIATE_TEST_SUITE_P(
    Sources, StackingChoiceOf,
    ::testing::Values(
        ChoiceCase{"nothing_known", std::nullopt, false, std::nullopt, PaperDelivery::Unknown,
                   Stacking::FaceDown, StackingSource::Default, false, false, ""},
        ChoiceCase{"rotate_option_alone", std::nullopt, true, std::nullopt, PaperDelivery::Unknown,
                   Stacking::FaceDown, StackingSource::Default, true, false, ""},
        ChoiceCase{"printer_face_up", std::nullopt, false, std::nullopt, PaperDelivery::FaceUp,
                   Stacking::FaceUp, StackingSource::Printer, false, false,
                   "output-bin-default=face-up"},
        ChoiceCase{"printer_face_down", std::nullopt, false, std::nullopt, PaperDelivery::FaceDown,
                   Stacking::FaceDown, StackingSource::Printer, false, false,
                   "output-bin-default=face-down"},
        ChoiceCase{"profile_over_printer", std::nullopt, false, learnt(Stacking::FaceDown, true),
                   PaperDelivery::FaceUp, Stacking::FaceDown, StackingSource::Profile, true, true,
                   ""},
        ChoiceCase{"profile_face_up", std::nullopt, false, learnt(Stacking::FaceUp, false),
                   PaperDelivery::Unknown, Stacking::FaceUp, StackingSource::Profile, false, true,
                   ""},
        ChoiceCase{"rotate_option_with_profile", std::nullopt, true,
                   learnt(Stacking::FaceUp, false), PaperDelivery::Unknown, Stacking::FaceUp,
                   StackingSource::Profile, true, true, ""},
        ChoiceCase{"option_over_profile", Stacking::FaceUp, false, learnt(Stacking::FaceDown, true),
                   PaperDelivery::FaceDown, Stacking::FaceUp, StackingSource::Option, false, false,
                   ""},
        ChoiceCase{"option_over_printer", Stacking::FaceDown, false, std::nullopt,
                   PaperDelivery::FaceUp, Stacking::FaceDown, StackingSource::Option, false, false,
                   ""}),
    testing::ByTitle{});

}  // namespace
}  // namespace morvane

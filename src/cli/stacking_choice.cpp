/*
 * Picks one source for the stacking by a fixed order of precedence and carries along only the
 * words that source supplies.
 */
#include "cli/stacking_choice.hpp"

namespace morvane {

StackingChoice chooseStacking(const SplitRequest& request,
                              const std::optional<PrinterProfile>& profile,
                              const DestinationTraits& traits) {
    StackingChoice choice;
    choice.rotateBacks = request.rotateBacks;
    if (request.stackingGiven) {
        choice.stacking = request.stacking;
        choice.source = StackingSource::Option;
    } else if (profile) {
        choice.stacking = profile->stacking;
        choice.source = StackingSource::Profile;
        // Either one asking for the turn is enough: a request without it does not switch off the
        // profile's.
        choice.rotateBacks = choice.rotateBacks || profile->rotateBacks;
        choice.words.trayFace = profile->trayFace;
        choice.words.leadingEdge = profile->leadingEdge;
    } else if (traits.delivery != PaperDelivery::Unknown) {
        // A known delivery other than face up counts as face down.
        choice.stacking =
            traits.delivery == PaperDelivery::FaceUp ? Stacking::FaceUp : Stacking::FaceDown;
        choice.source = StackingSource::Printer;
        choice.words.printerSaid = traits.deliverySaid;
    }
    return choice;
}

}  // namespace morvane

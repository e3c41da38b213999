#pragma once
// How the stack goes back for --print, chosen from what is known: a stacking option given on the
// command line, else the printer's profile, else what the printer says of its delivery, else
// face down.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_request.hpp"
#include "cli/printer_profile.hpp"
#include "print/print_service.hpp"

namespace morvane {

enum class StackingSource : std::uint8_t {
    Option,   // --face-up or --face-down
    Profile,  // what --setup learnt or was told of this printer
    Printer,  // the printer says how it delivers paper
    Default,  // nothing is known: face down
};

// What the question between the halves says of this printer beyond its stacking.
struct StackWords {
    std::optional<TrayFace> trayFace;  // from the profile; empty: the general rule
    std::optional<LeadingEdge> leadingEdge;
    std::string printerSaid;  // Printer: the attribute that said it ("output-bin-default=face-up")
};

struct StackingChoice {
    Stacking stacking = Stacking::FaceDown;
    StackingSource source = StackingSource::Default;
    bool rotateBacks = false;
    StackWords words;
};

// An option says only the stacking, and the user who gives it knows better than the profile,
// which is then left out whole: its tray and edge were learnt with its own stacking.
StackingChoice chooseStacking(const SplitRequest& request,
                              const std::optional<PrinterProfile>& profile,
                              const DestinationTraits& traits);

}  // namespace morvane

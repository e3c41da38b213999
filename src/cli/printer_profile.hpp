#pragma once
// What is known of one printer: how it stacks what it prints, and how a stack of fronts must go
// back in its paper tray for the backs. Learnt from a test sheet (--setup) or given as options,
// and remembered per destination (printer_profiles.hpp).

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_request.hpp"

namespace morvane {

// Which way up the fronts go back in the paper tray for the backs.
enum class TrayFace : std::uint8_t { PrintedSideUp, PrintedSideDown };

// Which edge of the fronts' pages goes into the printer first for the backs.
enum class LeadingEdge : std::uint8_t { Top, Bottom };

struct PrinterProfile {
    std::string destination;  // the queue's name, as -d takes it
    std::string uuid;         // the printer's printer-uuid; empty when it reports none
    Stacking stacking = Stacking::FaceDown;
    std::optional<TrayFace> trayFace;  // unknown unless a test sheet taught it
    std::optional<LeadingEdge> leadingEdge;
    bool rotateBacks = false;  // the backs come out upside down unless turned 180° in the job
};

}  // namespace morvane

#pragma once
// The test sheet of --setup: printed in two passes to the destination, with questions on the
// terminal between and after them, from whose answers the printer's profile is learnt.

#include <optional>

#include "cli/command_request.hpp"
#include "cli/printer_profile.hpp"

namespace morvane {

// The profile learnt, or nothing when the user stopped (the status says how). Throws what
// printing throws.
struct LearntProfile {
    std::optional<PrinterProfile> profile;
    int status = 0;
};

LearntProfile learnFromTestSheet(const SetupRequest& request);

}  // namespace morvane

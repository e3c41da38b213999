#pragma once
// morvane --setup: what is known of a printer learnt from a test sheet, given as options, shown
// or forgotten.

#include "cli/command_request.hpp"

namespace morvane {

// The exit status.
int setupFromCommandLine(const SetupRequest& request) noexcept;

}  // namespace morvane

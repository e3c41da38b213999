#pragma once
// The record of a run of --print in the XDG state directory ($XDG_STATE_HOME/morvane/, else
// ~/.local/state/morvane/): what was asked, of which document (its identity and modification
// time), to which destination, and how far it got. It is written whole at each step and
// removed when the run ends well, so that `morvane --print --resume` can take up one that
// stopped.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/command_request.hpp"
#include "cli/print_flow.hpp"

namespace morvane {

// The record of a new run. `request` is the run as it goes on: its stacking, turn and binding
// are the ones chosen for this destination, so that a run taken up prints its backs as its
// fronts were printed. A run that cannot be kept (standard input, a state directory that cannot
// be written: `say` is told why, once) gives a record that keeps nothing.
std::unique_ptr<RunRecord> keepRun(const SplitRequest& request, const std::string& destination,
                                   const std::function<void(std::string_view)>& say);

}  // namespace morvane

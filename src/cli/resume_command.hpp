#pragma once
// `morvane --print --resume [DOCUMENT]` and `--resume --list`: a stopped run of --print taken
// up from its record, after checking that its document is still the one it printed from.

#include "cli/command_request.hpp"

namespace morvane {

// 0 when the run is finished or the list shown; 1 when there is none to take up, its document
// changed, or the run stops again; as printFromCommandLine otherwise.
int resumeFromCommandLine(const ResumeRequest& request) noexcept;

}  // namespace morvane

#pragma once
// A split asked for on the command line: the files opened as paths, the split engine run over
// them, the even pages reversed or padded when asked, a summary, and every end turned into an
// exit status with one line on standard error.

#include "cli/command_request.hpp"

namespace morvane {

// 0 after a complete split, 1 after an error, 128+n after signal n.
int splitFromCommandLine(const SplitRequest& request) noexcept;

}  // namespace morvane

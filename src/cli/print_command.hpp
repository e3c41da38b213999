#pragma once
// `morvane --print DOCUMENT`: the document split into two unnamed temporary files, then both
// printed through the print service, with a question on the terminal in between.

#include "cli/command_request.hpp"
#include "cli/print_flow.hpp"

namespace morvane {

// 0 when both halves are printed, 1 after an error or a stop at the question, 128+n after
// signal n (130 for Ctrl-C).
int printFromCommandLine(const SplitRequest& request) noexcept;

// A run that was stopped, taken up: it goes on from `from` and its steps go on to `record`.
struct ResumedRun {
    RunProgress from;
    RunRecord& record;
};
int resumePrinting(const SplitRequest& request, ResumedRun resumed) noexcept;

}  // namespace morvane

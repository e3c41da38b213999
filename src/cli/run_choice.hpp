#pragma once
// Which kept run --resume takes up, and whether its document is still the one it printed from.

#include <optional>
#include <string>
#include <vector>

#include "cli/run_records.hpp"

namespace morvane {

// The run, or the lines for standard error that say why there is none to take up.
struct RunChoice {
    const KeptRun* run = nullptr;
    std::string refusal;
};

// Without a document, the one run there is; with one (as the user named it), its last written
// run. `runs` as RunRecords::all gives them, the last written first. A damaged record is chosen
// only as the one there is, and then refused.
RunChoice chooseRun(const std::vector<KeptRun>& runs, const std::optional<std::string>& document);

// The line that refuses to take up the run: its document cannot be read, or is not the file it
// was, or has been written since. `shown` is the document as the line names it.
std::optional<std::string> documentRefusal(const RunState& state, const std::string& shown);

}  // namespace morvane

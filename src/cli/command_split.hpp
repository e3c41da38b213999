#pragma once
// A split asked for on the command line: the files opened as paths, the split engine run over
// them, the even pages reversed or padded when asked, a summary, and every end turned into an
// exit status with one line on standard error.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_request.hpp"
#include "split/document_formats.hpp"

namespace morvane {

// What a complete split found, for a caller that goes on with its outputs (printing).
struct SplitOutcome {
    DocumentFormat format = DocumentFormat::FormFeed;
    std::uint64_t pages = 0;
    bool padded = false;
};

// 0 after a complete split, 1 after an error, 128+n after signal n. With outcome given, the
// summary is left to the caller and the outcome filled in instead.
int splitFromCommandLine(const SplitRequest& request, SplitOutcome* outcome = nullptr) noexcept;

}  // namespace morvane

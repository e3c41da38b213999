#pragma once
// What a stopped run of --print needs to be run again, read and written as text with no file
// behind it: a comment line that says what wrote it, then `name = value` lines,
//
//   document = /home/ann/report.pdf
//   device = 2049
//   ...
//   option = media=A4
//   sheets-done = 6
//   fronts-until = 9
//
// Values hold any bytes: a backslash is written as two, and control bytes and a blank at either
// end as \xHH, so that every path and option comes back the same. The program writes the text
// itself, so anything it would not write makes the whole record damaged: a run is never taken
// up from a guess.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_request.hpp"
#include "cli/print_flow.hpp"
#include "split/document_formats.hpp"

namespace morvane {

// Which file the document was, and as it was then: a file written anew or in place since
// differs in one of them.
struct DocumentIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const DocumentIdentity&, const DocumentIdentity&) = default;
};

struct RunState {
    std::string document;  // its absolute path
    DocumentIdentity identity;
    std::string destination;
    std::optional<DocumentFormat> format;  // empty: told by the document's first bytes
    // As chosen for the destination when the run began, so that the backs go as the fronts went.
    Stacking stacking = Stacking::FaceDown;
    bool rotateBacks = false;
    std::optional<Binding> binding;
    std::string pages;  // --pages as given; empty: every page
    std::uint32_t copies = 1;
    std::uint64_t batchSheets = 0;
    bool numberSheets = false;
    bool raw = false;
    bool pad = false;
    bool quiet = false;
    std::vector<std::string> jobOptions;
    RunProgress progress;
};

bool operator==(const RunState& a, const RunState& b);

// A new run of `request` (as it goes on: its stacking, turn and binding as chosen), from its
// start.
RunState runStateOf(const SplitRequest& request, const std::string& document,
                    const DocumentIdentity& identity, const std::string& destination);
// The run again, with the stacking given so that nothing learnt since changes it; its progress
// goes to the print run beside it.
SplitRequest requestOf(const RunState& state);

// Why a text is not a record: the line's number from 1 (0: the text as a whole), and what is
// wrong with it, words quoted.
struct RunStateComplaint {
    int line = 0;
    std::string complaint;
};

std::variant<RunState, RunStateComplaint> readRunState(std::string_view text);
std::string runStateText(const RunState& state);

}  // namespace morvane

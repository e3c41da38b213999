#pragma once
// A split asked for on the command line: the document opened, the outputs opened, the split
// engine run over them whatever its shape, the even pages reversed or padded when asked, the
// outputs put in place, and every end told by the report and turned into an exit status.

#include <functional>

#include "cli/command_outputs.hpp"
#include "cli/command_report.hpp"
#include "cli/command_request.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

struct PageOrder {
    bool reverseEven = false;  // the even pages last to first
    bool pad = false;          // an empty page after an odd count of them
    // The even pages turned 180° in a PDF or PostScript document, for each shape its pages may
    // have; a form-feed document's bytes are never turned.
    EvenTurn turnEven = {};
};

// The outputs for a document split by its format's own pages (wholeDocument) or by form feeds.
using OutputsFor = std::function<SplitOutputs&(bool wholeDocument)>;

// 0 after a complete split, 1 after an error, 128+n after signal n. With outcome given, the
// summary is left to the caller and the outcome filled in instead.
int runCommandSplit(const SplitRequest& request, PageOrder order, const OutputsFor& outputsFor,
                    SplitOutcome* outcome = nullptr) noexcept;

// The split of the document into the two files the command line names.
int splitFromCommandLine(const SplitRequest& request) noexcept;

}  // namespace morvane

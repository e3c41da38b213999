#pragma once
// PostScript documents split by their page comments: what comes before the first page goes to
// both outputs, then each output's pages, then the trailer, with the page numbers and counts of
// the comments made right for each output.

#include "split/whole_documents.hpp"

namespace morvane {

WholeSplit splitPostScript(FileSlots& slots, SplitEvents& events, const PageChoice& choice);

}  // namespace morvane

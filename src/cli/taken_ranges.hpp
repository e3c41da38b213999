#pragma once
// What --pages took of a document once its pages are counted: each range cut at the last page,
// and the ranges that begin past it left out.

#include <cstdint>
#include <vector>

#include "split/page_selection.hpp"

namespace morvane {

// The ranges as they were taken; an open end becomes the document's last page.
std::vector<PageRange> takenRanges(const std::vector<PageRange>& ranges,
                                   std::uint64_t documentPages);

// Whether a range asked for pages the document does not have: it went past the last page, or
// began after it.
bool rangesCut(const std::vector<PageRange>& ranges, std::uint64_t documentPages);

}  // namespace morvane

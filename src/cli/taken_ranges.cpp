/*
 * Trims page ranges to the document's real length, and separately tells whether trimming lost
 * pages that were asked for.
 */
#include "cli/taken_ranges.hpp"

#include <algorithm>

namespace morvane {

std::vector<PageRange> takenRanges(const std::vector<PageRange>& ranges,
                                   std::uint64_t documentPages) {
    std::vector<PageRange> taken;
    // With 10 pages, 8-12 becomes 8-10 and 11-12 is dropped.
    for (const PageRange& range : ranges)
        if (range.first <= documentPages)
            taken.push_back({range.first, std::min(range.last, documentPages)});
    return taken;
}

bool rangesCut(const std::vector<PageRange>& ranges, std::uint64_t documentPages) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const PageRange& range) {
        // An open end alone is no cut, though its start can still be.
        return range.first > documentPages ||
               (range.last != kToTheEnd && range.last > documentPages);
    });
}

}  // namespace morvane

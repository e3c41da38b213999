#pragma once
// Splits the document on slot 1 into slots 2 (odd pages) and 3 (even pages), refreshing progress
// rows 10 and 11 after every page break.

#include <cstdint>
#include <functional>
#include <string>

#include "split/output.hpp"

namespace morvane {

class FileSlots;
class TextScreen;

struct SplitState {
    Output currentTag = Output::Odd;  // the output that receives bytes now
    Output otherTag = Output::Even;
    std::int16_t pageCounter = 1;
    std::string oddName;   // upper-cased
    std::string evenName;  // upper-cased
    // The whole run's count, which the screen's 16-bit counter cannot hold, and whether bytes
    // came after the last form feed: the document's pages are formFeeds, plus one if so.
    std::uint64_t formFeeds = 0;
    bool endsInsidePage = false;
};

// busyFrame: called now and then while the split runs, so the presenter can show the progress
// rows (it limits itself to about 60 frames a second).
void splitPages(FileSlots& slots, TextScreen& screen, SplitState& state,
                const std::function<void()>& busyFrame);
void refreshProgress(TextScreen& screen, SplitState& state);

}  // namespace morvane

#pragma once
// Rows 10 and 11 of the progress screen while the split runs: the output now written and the page
// counter, refreshed at every page break the splitter reports.

#include <cstdint>
#include <functional>
#include <string>

#include "split/output.hpp"
#include "split/split_events.hpp"

namespace morvane {

class FileSlots;
class TextScreen;

// The split as the full-screen program keeps it.
struct SplitState {
    Output currentTag = Output::Odd;  // the output that receives bytes now
    Output otherTag = Output::Even;
    std::int16_t pageCounter = 1;
    std::string oddName;   // upper-cased
    std::string evenName;  // upper-cased
    // The whole run's count, which the screen's 16-bit counter cannot hold.
    PageTally tally;
};

// One page break: swaps the tags and rewrites rows 10 and 11, then counts the page.
void refreshProgress(TextScreen& screen, SplitState& state);

// The splitter's reports drawn on the progress rows; busyFrame after every block lets the
// presenter show them.
class ProgressRows final : public SplitEvents {
public:
    ProgressRows(TextScreen& screen, SplitState& state, const std::function<void()>& busyFrame)
        : screen_(screen), state_(state), busyFrame_(busyFrame) {}

    void pageBreaks(std::size_t count) override;
    void blockDone(std::int64_t position, std::size_t size) override;

private:
    TextScreen& screen_;
    SplitState& state_;
    const std::function<void()>& busyFrame_;
};

// The document on slot 1 split into slots 2 and 3 with the progress rows kept up to date.
void splitShowingProgress(FileSlots& slots, TextScreen& screen, SplitState& state,
                          const std::function<void()>& busyFrame);

}  // namespace morvane

#include "split/page_breaks.hpp"

#include <cstdint>
#include <utility>

#include "console/text_screen.hpp"
#include "split/page_splitter.hpp"

namespace morvane {

namespace {

void pageBreak(TextScreen& screen, SplitState& state) {
    std::swap(state.currentTag, state.otherTag);
    refreshProgress(screen, state);
}

}  // namespace

// Every refresh with a given name writes the same cells of rows 10 to 13, and a page number as
// wide as or wider than any before it while the counter climbs from 1 to 32767. So the last
// refresh of each name covers everything the ones before it wrote, and only the last two need
// drawing; the ones skipped leave behind just their colour, 11 on 0. Near the 16-bit wrap the
// numbers get narrower again, and every refresh is drawn.
void showPageBreaks(TextScreen& screen, SplitState& state, std::size_t count) {
    constexpr std::size_t kDrawn = 2;
    const std::int32_t lastCounter = std::int32_t{state.pageCounter} + static_cast<std::int32_t>(count > 65536 ? 65536 : count);
    const bool climbing = state.pageCounter >= 1 && lastCounter <= 32767;
    std::size_t done = 0;
    if (climbing && count > kDrawn) {
        const std::size_t skipped = count - kDrawn;
        if (skipped % 2 == 1) std::swap(state.currentTag, state.otherTag);
        state.pageCounter = static_cast<std::int16_t>(state.pageCounter + static_cast<std::int16_t>(skipped));
        screen.setColours(11, 0);
        done = skipped;
    }
    for (; done < count; ++done) pageBreak(screen, state);
}

}  // namespace morvane

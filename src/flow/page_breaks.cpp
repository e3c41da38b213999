#include "flow/page_breaks.hpp"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"

namespace morvane {

namespace {

// Cells that printInteger fills for a value: sign, digits, trailing blank.
int numberWidth(std::int16_t value) {
    int magnitude = std::abs(static_cast<int>(value));
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits + 2;
}

std::int16_t counterAfter(std::int16_t counter, std::size_t breaks) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(counter) +
                                     static_cast<std::uint16_t>(breaks));
}

}  // namespace

// Every refresh with a given name writes the same cells of rows 10 to 13 and then the page number
// at row 11, column 44. So a refresh leaves nothing on the grid when one of the last two (which
// show both names) or a later refresh with a number at least as wide rewrites all of its cells;
// such refreshes are only counted. What one skipped leaves behind is its colour, 11 on 0.
void showPageBreaks(TextScreen& screen, SplitState& state, std::size_t count) {
    if (count == 0) return;
    // The refreshes to draw, found from the last one back: the last two, and each one wider than
    // every refresh after it. Numbers have 3 to 7 cells, so there are at most seven.
    std::vector<std::size_t> drawn;
    int widestAfter = 0;
    for (std::size_t i = count; i-- > 0;) {
        const int width = numberWidth(counterAfter(state.pageCounter, i));
        if (i + 2 >= count || width > widestAfter) drawn.push_back(i);
        if (width > widestAfter) widestAfter = width;
        if (widestAfter == 7 && i + 2 < count) {
            // Nothing earlier can be wider than seven cells.
            break;
        }
    }
    std::size_t next = 0;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        const std::size_t skipped = *it - next;
        if (skipped > 0) {
            if (skipped % 2 == 1) std::swap(state.currentTag, state.otherTag);
            state.pageCounter = counterAfter(state.pageCounter, skipped);
            screen.setColours(11, 0);
        }
        std::swap(state.currentTag, state.otherTag);
        refreshProgress(screen, state);
        next = *it + 1;
    }
}

}  // namespace morvane

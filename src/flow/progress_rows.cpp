/*
 * Keeps the two progress rows in step with the split: splitPages reports to a ProgressRows, which
 * hands each run of page breaks to showPageBreaks, and that calls refreshProgress for the breaks
 * worth drawing. They share one SplitState, whose tags showPageBreaks swaps before each refresh.
 */
#include "flow/progress_rows.hpp"

#include <string_view>

#include "errors/statement_location.hpp"
#include "flow/page_breaks.hpp"
#include "flow/progress_texts.hpp"
#include "screen/text_screen.hpp"
#include "split/page_splitter.hpp"

namespace morvane {

namespace {

constexpr std::string_view kBlanks =
    "                                                                                ";

}  // namespace

// Prints the counter before raising it: from a counter of 1, the row shows 1 and 2 is kept.
void refreshProgress(TextScreen& screen, SplitState& state) {
    screen.moveCursor(10, 25);
    screen.printItem(kOutputToText);
    screen.printItem(state.currentTag == Output::Odd ? state.oddName : state.evenName);
    // Nothing of a longer name shown before may stay on the row.
    if (const int column = screen.cursorColumn(); column <= TextScreen::kColumns)
        screen.putText(
            kBlanks.substr(0, static_cast<std::size_t>(TextScreen::kColumns + 1 - column)));
    screen.endLine();
    screen.moveCursor(11, 25);
    // Set after row 10, so a first refresh can still draw that row in the 10 on 0 that
    // drawProgressScreen left.
    screen.setColours(11, 0);
    screen.printItem(kNowWritingText);
    screen.printInteger(state.pageCounter);
    screen.endLine();
    // Past 32767 the counter wraps to -32768, as a 16-bit count does.
    state.pageCounter =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(state.pageCounter) + 1u);
}

void ProgressRows::pageBreaks(std::size_t count) {
    atPlace(Place::SplitRefresh);
    showPageBreaks(screen_, state_, count);
}

void ProgressRows::blockDone(std::int64_t, std::size_t) {
    // Calling an empty std::function would throw.
    if (busyFrame_) busyFrame_();
}

void splitShowingProgress(FileSlots& slots, TextScreen& screen, SplitState& state,
                          const std::function<void()>& busyFrame) {
    ProgressRows rows(screen, state, busyFrame);
    splitPages(slots, rows, state.tally);
}

}  // namespace morvane

#pragma once
// A run of page breaks as the screen shows them after the last one: each swaps the output tags
// and counts a page, and rows 10 and 11 end up exactly as if every refresh had been drawn.

#include <cstddef>

namespace morvane {

class TextScreen;
struct SplitState;

void showPageBreaks(TextScreen& screen, SplitState& state, std::size_t count);

}  // namespace morvane

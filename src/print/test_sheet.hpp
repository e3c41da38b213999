#pragma once
// The two sides of the test sheet that teaches the program how a printer feeds and stacks: pass 1
// with a large "1", an arrow to its top edge and what to do next; pass 2 with a large "2" and its
// own arrow. Each pass's marks keep to one half of the upper half of the page (pass 1 the left,
// pass 2 the right), so that a 2 printed over the 1, either way round, never hides it. No I/O.

#include <cstdint>
#include <string>

#include "print/text_page_layout.hpp"

namespace morvane {

enum class SheetPass : std::uint8_t { First, Second };

// A one-page PDF on the paper given: the words in Helvetica, the arrow a filled path.
std::string testSheetPdf(SheetPass pass, Paper paper);
// One page of plain text ended by a form feed, for a printer that prints the bytes it gets: the
// numeral drawn in '#', the arrow in '^'.
std::string testSheetText(SheetPass pass);

}  // namespace morvane

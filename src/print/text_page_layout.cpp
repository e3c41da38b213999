#include "print/text_page_layout.hpp"

#include <algorithm>

namespace morvane {

TextPageLayout layOutText(Paper paper, TextMeasure measure) {
    TextPageLayout layout;
    layout.margin = std::min(kMargin, std::min(paper.width, paper.height) / 10);
    const double width = std::max(0.0, paper.width - 2 * layout.margin);
    const double height = std::max(0.0, paper.height - 2 * layout.margin);
    double size = kLargestSize;
    if (measure.columns > 0)
        size = std::min(size, width / (kCourierAdvance * static_cast<double>(measure.columns)));
    if (measure.lines > 0)
        size = std::min(size, height / (kLinePitch * static_cast<double>(measure.lines)));
    layout.fontSize = std::max(size, kSmallestSize);
    layout.pitch = kLinePitch * layout.fontSize;
    layout.left = layout.margin;
    // Of a line's pitch, 0.9 of the size above its baseline holds Courier's tallest glyphs (0.805)
    // and the 0.3 below its descenders (0.25), so that the last line's stay inside the margin.
    layout.firstBaseline = paper.height - layout.margin - 0.9 * layout.fontSize;
    return layout;
}

}  // namespace morvane

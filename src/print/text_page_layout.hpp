#pragma once
// Where the lines of a form-feed document go on a page of paper: one size of Courier for the
// whole document, as large as lets its widest line and its tallest page fit inside the margins,
// but never larger than reads well. No I/O: the PDF writer asks it once, from its measure.

#include <cstdint>

namespace morvane {

// A sheet's size in PostScript points (1/72 in), as the print service names its media.
struct Paper {
    double width = 0;
    double height = 0;
};

// The widest line in columns and the tallest page in lines, over the whole document.
struct TextMeasure {
    std::uint64_t columns = 0;
    std::uint64_t lines = 0;
};

struct TextPageLayout {
    double fontSize = 0;       // in points; Courier's every glyph is 0.6 of it wide
    double pitch = 0;          // from one line's baseline to the next one's
    double left = 0;           // where column 0 begins
    double firstBaseline = 0;  // of line 0, measured up from the paper's bottom edge
    double margin = 0;         // the same on every edge
};

// Every glyph of Courier is 600/1000 of the font size wide.
inline constexpr double kCourierAdvance = 0.6;
// Lines stand 1.2 font sizes apart, as type is usually set.
inline constexpr double kLinePitch = 1.2;
// Half an inch keeps clear of the edge that a printer cannot print on (rarely more than a
// quarter of an inch); paper less than five inches across gets a tenth of its shorter side.
inline constexpr double kMargin = 36;
// A short note in 60 pt type is no use: 12 pt is about what a typewriter gave.
inline constexpr double kLargestSize = 12;
// Below this the numbers of the PDF would stop meaning anything; a document that would need a
// smaller size (a line of about a million columns on A4) is set in it, and runs off the paper.
inline constexpr double kSmallestSize = 0.001;

TextPageLayout layOutText(Paper paper, TextMeasure measure);

}  // namespace morvane

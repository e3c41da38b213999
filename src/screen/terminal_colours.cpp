/*
 * Turns PC colour numbers into SGR parameter text, appended with no separator before or after, so
 * a caller can join several in one sequence.
 */
#include "screen/terminal_colours.hpp"

#include <array>

namespace morvane {

namespace {

// clang-format off
constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};
// clang-format on

void appendRgb(std::string& out, const char* selector, Rgb rgb) {
    out += selector;
    out += std::to_string(rgb.red);
    out += ';';
    out += std::to_string(rgb.green);
    out += ';';
    out += std::to_string(rgb.blue);
}

}  // namespace

// The mask keeps the index inside the table for every int: 16 wraps to 0.
Rgb pcColour(int colour) { return kPalette[static_cast<std::size_t>(colour & 15)]; }

int ansiColourFor(int colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

void appendForeground(std::string& out, int colour, ColourMode mode) {
    if (mode == ColourMode::TrueColour) return appendRgb(out, "38;2;", pcColour(colour));
    // Bit 3 picks the bright range: 12 gives 90 + 1 = 91, while 4 gives 31.
    out += std::to_string(((colour & 8) ? 90 : 30) + ansiColourFor(colour));
}

void appendBackground(std::string& out, int colour, ColourMode mode) {
    // Bit 3 is dropped here, as ansiColourFor drops it below, so both modes treat background 12 as
    // 4.
    if (mode == ColourMode::TrueColour) return appendRgb(out, "48;2;", pcColour(colour & 7));
    out += std::to_string(40 + ansiColourFor(colour));
}

}  // namespace morvane

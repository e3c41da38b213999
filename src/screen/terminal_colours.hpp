#pragma once
// The PC's sixteen text colours on a terminal: the exact palette in 24-bit colour, or the
// terminal's own sixteen standard colours. The terminal's palette is never reprogrammed.

#include <cstdint>
#include <string>

#include "screen/terminal_link.hpp"

namespace morvane {

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The PC colour's red, green and blue (0-15).
Rgb pcColour(int colour);
// The ANSI colour number (0-7) for a PC colour's low three bits: the PC counts blue as bit 0 and
// red as bit 2, ANSI the other way round.
int ansiColourFor(int colour);

// SGR parameters (without CSI and m) that set the foreground or the background.
void appendForeground(std::string& out, int colour, ColourMode mode);
void appendBackground(std::string& out, int colour, ColourMode mode);

}  // namespace morvane

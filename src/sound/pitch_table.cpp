#include "sound/pitch_table.hpp"

#include <array>

namespace morvane {

namespace {

// Octave 6; every lower octave halves these.
// clang-format off
constexpr std::array<std::uint16_t, 12> kTopOctave = {4186, 4435, 4699, 4978, 5274, 5588,
                                                      5920, 6272, 6645, 7040, 7459, 7902};
// clang-format on

}  // namespace

std::uint16_t noteFrequency(int octave, int semitone) {
    const unsigned top = kTopOctave.at(static_cast<std::size_t>(semitone - 1));
    const int shift = 6 - octave;
    if (shift == 0) return static_cast<std::uint16_t>(top);
    // The last bit shifted out rounds the quotient to the nearer whole number.
    return static_cast<std::uint16_t>((top >> shift) + ((top >> (shift - 1)) & 1U));
}

}  // namespace morvane

#pragma once

#include <cstdint>

namespace morvane {

// semitone 1 (C) to 12 (B) in octave 0-6, rounded to the nearer whole hertz, halves up.
std::uint16_t noteFrequency(int octave, int semitone);

}  // namespace morvane

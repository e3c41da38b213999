#pragma once
// How long a note lasts: units of 1/400 s from tempo, length and dots, split by articulation
// into a sounding part and a silent part, and turned into sequencer ticks (1.5 ticks a unit).

#include <cstdint>

#include "sound/play_state.hpp"

namespace morvane {

int noteUnits(int tempo, int length, int dots);

struct NoteParts {
    int sound = 0;
    int silence = 0;
    friend bool operator==(const NoteParts&, const NoteParts&) = default;
};
NoteParts articulate(int units, Articulation articulation);

// At least 1, held at 65535.
std::uint16_t unitsToTicks(int units);

}  // namespace morvane

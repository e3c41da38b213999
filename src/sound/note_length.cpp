/*
 * Works out a note's length in units, splits it into sound and silence, and turns units into
 * ticks, all in integer arithmetic that rounds down.
 */
#include "sound/note_length.hpp"

#include <algorithm>

namespace morvane {

int noteUnits(int tempo, int length, int dots) {
    // Tempo 120 and length 4 give 200; one dot adds 100, a second 50. Neither factor may be 0.
    int units = 96000 / (tempo * length);
    int added = units;
    for (int dot = 0; dot < dots; ++dot) {
        added /= 2;
        units += added;
    }
    return units;
}

NoteParts articulate(int units, Articulation articulation) {
    NoteParts parts;
    switch (articulation) {
        case Articulation::Normal: parts = {units * 7 / 8, units / 8}; break;
        case Articulation::Staccato: parts = {units * 3 / 4, units / 4}; break;
        case Articulation::Legato: parts = {units, 0}; break;
    }
    parts.sound = std::max(parts.sound, 1);
    return parts;
}

std::uint16_t unitsToTicks(int units) {
    // 200 units give 300 ticks, while 0 units still give 1.
    const long ticks = static_cast<long>(units) + units / 2;
    return static_cast<std::uint16_t>(std::clamp(ticks, 1L, 65535L));
}

}  // namespace morvane

#pragma once
// Reads a music string one element at a time. Settings (octave, tempo, length, articulation,
// mode) change the PlayState at once; notes and rests come back for queueing. A fault raises
// error 5 at the element where it is met. Reading an element again from its first character
// gives the same result, which is how a full queue is retried.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sound/play_state.hpp"

namespace morvane {

struct MusicElement {
    enum class Kind : std::uint8_t {
        End,      // nothing but blanks left
        Setting,  // applied to the PlayState; nothing to queue
        Nothing,  // P 0
        Note,     // frequency and units
        Rest,     // units of silence, queued whole
    };
    Kind kind = Kind::End;
    std::uint16_t frequency = 0;
    int units = 0;
    friend bool operator==(const MusicElement&, const MusicElement&) = default;
};

// Reads the element at `position` and moves `position` past it.
MusicElement readElement(std::string_view music, std::size_t& position, PlayState& state);

}  // namespace morvane

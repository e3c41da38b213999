#pragma once
// The settings a music string changes. They persist from one tune to the next for the whole run.

#include <cstdint>

namespace morvane {

enum class Articulation : std::uint8_t { Normal, Legato, Staccato };

struct PlayState {
    int octave = 4;         // 0-6
    int tempo = 120;        // quarter notes per minute, 32-255
    int defaultLength = 4;  // 1 whole note ... 64 sixty-fourth
    Articulation articulation = Articulation::Normal;
    bool foreground = true;  // false: play returns as soon as the string is queued
    friend bool operator==(const PlayState&, const PlayState&) = default;
};

}  // namespace morvane

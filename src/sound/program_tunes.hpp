#pragma once
// The program's two tunes. Both set foreground mode, normal articulation, length 64 and tempo 255,
// then play 14 notes; the second one's "<" lowers the octave the first one left (4) to 3.

#include <string_view>

namespace morvane {

inline constexpr std::string_view kFirstTune = " mf mn l64 t255 c c# d d+ e f f# g g# a a- a# b- b";
inline constexpr std::string_view kSecondTune =
    "< mf mn l64 t255 c c# d d+ e f f# g g# a a- a# b- b";

static_assert(kFirstTune.size() == 50);
static_assert(kSecondTune.size() == 51);

}  // namespace morvane

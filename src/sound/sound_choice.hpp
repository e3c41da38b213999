#pragma once
// Which output sounds the tunes, from MORVANE_SOUND:
//   auto (also unset or empty)  the PC speaker if one is writable, else ALSA's default device if
//                               it opens, else silence
//   off                         silence
//   pcspkr                      the PC speaker, else silence
//   alsa, alsa:DEVICE           ALSA's default or the named device, else silence
//   wav:PATH                    a WAV file, else silence
// Anything else is silence. Every output, silence too, keeps the tunes' timing.

#include <memory>
#include <string_view>

#include "sound/tone_output.hpp"
#include "sound/tone_player.hpp"

namespace morvane {

inline constexpr const char* kSoundVariable = "MORVANE_SOUND";

std::unique_ptr<SoundOutput> openSoundOutput(std::string_view choice);
std::unique_ptr<TonePlayer> makeTonePlayer();

}  // namespace morvane

/*
 * Turns a choice string, or the environment variable behind it, into a ready sound output and
 * wraps that output in a player. The choices are tested in order, and a device or file that can't
 * be opened falls back to the silent output, so callers get a usable object, not null.
 */
#include "sound/sound_choice.hpp"

#include <cstdlib>
#include <string>

#include "sound/alsa_sound.hpp"
#include "sound/pc_speaker.hpp"
#include "sound/silent_sound.hpp"
#include "sound/wav_sound.hpp"

namespace morvane {

namespace {

constexpr std::string_view kAlsaPrefix = "alsa:";
constexpr std::string_view kWavPrefix = "wav:";

std::unique_ptr<SoundOutput> orSilence(std::unique_ptr<SoundOutput> output) {
    if (output) return output;
    return std::make_unique<SilentSound>();
}

}  // namespace

std::unique_ptr<SoundOutput> openSoundOutput(std::string_view choice) {
    if (choice.empty() || choice == "auto") {
        if (auto speaker = PcSpeaker::open()) return speaker;
        return orSilence(AlsaSound::open("default"));
    }
    if (choice == "pcspkr") return orSilence(PcSpeaker::open());
    if (choice == "alsa") return orSilence(AlsaSound::open("default"));
    // The size test demands a name after the colon: a bare "alsa:" has the prefix's own 5
    // characters, fails here and ends in silence.
    if (choice.starts_with(kAlsaPrefix) && choice.size() > kAlsaPrefix.size())
        return orSilence(AlsaSound::open(std::string(choice.substr(kAlsaPrefix.size()))));
    if (choice.starts_with(kWavPrefix) && choice.size() > kWavPrefix.size())
        return orSilence(WavSound::create(std::string(choice.substr(kWavPrefix.size()))));
    return std::make_unique<SilentSound>();
}

std::unique_ptr<TonePlayer> makeTonePlayer() {
    // An unset variable yields null, which a string_view must not be built from; the empty string
    // selects automatic choice instead.
    const char* choice = std::getenv(kSoundVariable);
    return std::make_unique<TonePlayer>(openSoundOutput(choice == nullptr ? "" : choice));
}

}  // namespace morvane

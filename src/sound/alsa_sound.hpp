#pragma once
// alsa / alsa:DEVICE — the square wave on a sound card through libasound. The ticks come from the
// sample count: tick k of a tune begins at sample floor(k * 98304000 / 1193182), and the blocking
// writes keep the pace, so every note is exact to the sample. The ticks run ahead of what the
// speaker sounds by at most the device's buffer. Between tunes the device is drained
// and left silent. Should the device fail in the middle of a tune, the tune goes on in silence
// with the same timing.

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "sound/square_wave.hpp"
#include "sound/tick_thread.hpp"
#include "sound/tone_output.hpp"

namespace morvane {

class AlsaSound : public SoundOutput, TickSource, ToneOutput {
public:
    // Null when the device is missing, busy or refuses 16-bit mono at 48 kHz.
    static std::unique_ptr<AlsaSound> open(const std::string& device);
    ~AlsaSound() override;

    TickSource& ticks() override { return *this; }
    ToneOutput& tones() override { return *this; }
    std::string_view name() const override { return "alsa"; }

    // ALSA's own messages would land on the program's screen.
    static void keepAlsaQuiet();

    static constexpr std::size_t kBlockSamples = 240;    // 5 ms written at a time
    static constexpr std::int64_t kBufferSamples = 960;  // the 20 ms the device holds
    // How far the ticks may run ahead of the clock: the buffer, the block being written and the
    // one being filled. A device that takes samples faster than it plays them is held to this by
    // the clock.
    static constexpr std::int64_t kLeadSamples = kBufferSamples + 2 * kBlockSamples;

private:
    explicit AlsaSound(snd_pcm_t* pcm);

    void start(TickTarget& target) override { thread_->start(target); }
    void stop() override { thread_->stop(); }
    void sound(std::uint16_t hertz) override { hertz_ = hertz; }

    void runTicks(TickTarget& target, const std::atomic<bool>& stopping);
    void render(std::int16_t* samples, std::size_t count);
    void write(const std::int16_t* samples, std::size_t count);

    snd_pcm_t* pcm_;
    bool failed_ = false;
    std::atomic<std::uint16_t> hertz_{0};
    SquareWave wave_;
    std::int64_t runSamples_ = 0;  // samples written in this tune
    struct timespec runStart_ {};
    std::unique_ptr<TickThread> thread_;
};

}  // namespace morvane

#pragma once
// wav:PATH — what the speaker would sound, written as a 16-bit mono 48 kHz WAV file. Ticks keep
// real time, but the samples are placed by tick number: tick k of a tune begins at sample
// floor(k * 98304000 / 1193182) after the tune's first, whatever the machine's load. The tunes
// follow one another with a tenth of a second of silence after each; time spent waiting between
// them is not recorded.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "sound/square_wave.hpp"
#include "sound/timer_tick.hpp"
#include "sound/tone_output.hpp"

namespace morvane {

class WavSound : public SoundOutput, TickSource, ToneOutput, TickListener {
public:
    // Null when the file cannot be created.
    static std::unique_ptr<WavSound> create(const std::string& path);
    ~WavSound() override;

    TickSource& ticks() override { return *this; }
    ToneOutput& tones() override { return *this; }
    std::string_view name() const override { return "wav"; }

    static constexpr std::int64_t kSilenceAfterTune = 4800;

private:
    explicit WavSound(std::FILE* file);

    void start(TickTarget& target) override { timer_->start(target); }
    void stop() override { timer_->stop(); }
    void sound(std::uint16_t hertz) override { hertz_ = hertz; }
    void beforeTick(std::int64_t tick) override;
    void runEnded() override;

    void renderUntil(std::int64_t sample, std::uint16_t hertz);
    void writeHeader();

    std::FILE* file_;
    std::atomic<std::uint16_t> hertz_{0};
    SquareWave wave_;
    std::int64_t written_ = 0;   // samples in the file
    std::int64_t runStart_ = 0;  // the sample of the current tune's tick 0
    std::unique_ptr<TimerTick> timer_;
};

}  // namespace morvane

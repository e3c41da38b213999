#pragma once
// The speaker's square wave as 16-bit samples at 48 kHz, for the sound card and the WAV file.
// Each sample is the wave's average over the sample's own span, so an edge between two samples
// lands at its true fraction of a sample instead of jumping to the next one. A change of
// frequency keeps the wave's phase; a tone begins and ends with a half-millisecond ramp, so no
// tone starts or stops with a click.

#include <cstddef>
#include <cstdint>

namespace morvane {

class SquareWave {
public:
    static constexpr int kAmplitude = 6000;
    static constexpr int kRampSamples = 24;

    // The next `count` samples of the wave at `hertz` (0: fading to silence).
    void render(std::int16_t* samples, std::size_t count, std::uint16_t hertz);
    bool silent() const { return ramp_ == 0; }

private:
    double phase_ = 0.0;  // 0 to 1; the wave is high in the first half
    std::uint16_t hertz_ = 0;
    int ramp_ = 0;  // 0 silent, kRampSamples full
};

}  // namespace morvane

#include "sound/square_wave.hpp"

#include <cmath>

#include "sound/tick_timing.hpp"

namespace morvane {

namespace {

// The integral of the wave from 0 to x: it rises over the high half and falls over the low one.
double integral(double x) {
    const double within = x - std::floor(x);
    return within < 0.5 ? within : 1.0 - within;
}

}  // namespace

void SquareWave::render(std::int16_t* samples, std::size_t count, std::uint16_t hertz) {
    for (std::size_t i = 0; i < count; ++i) {
        if (hertz != 0) {
            if (ramp_ == 0) phase_ = 0.0;  // every tone after silence starts the same way
            hertz_ = hertz;
            if (ramp_ < kRampSamples) ++ramp_;
        } else if (ramp_ > 0) {
            --ramp_;  // the fading tone keeps its last frequency
        }
        if (ramp_ == 0 || hertz_ == 0) {
            samples[i] = 0;
            continue;
        }
        const double step = static_cast<double>(hertz_) / kSampleRate;
        const double average = (integral(phase_ + step) - integral(phase_)) / step;
        const double level = average * kAmplitude * ramp_ / kRampSamples;
        samples[i] = static_cast<std::int16_t>(std::lround(level));
        phase_ += step;
        phase_ -= std::floor(phase_);
    }
}

}  // namespace morvane

#pragma once
// off — nothing sounds, but the ticks keep real time, so every tune takes as long as it would.

#include <memory>

#include "sound/timer_tick.hpp"
#include "sound/tone_output.hpp"

namespace morvane {

class SilentSound : public SoundOutput, ToneOutput {
public:
    SilentSound() : timer_(std::make_unique<TimerTick>()) {}
    TickSource& ticks() override { return *timer_; }
    ToneOutput& tones() override { return *this; }
    std::string_view name() const override { return "off"; }

private:
    void sound(std::uint16_t) override {}
    std::unique_ptr<TimerTick> timer_;
};

}  // namespace morvane

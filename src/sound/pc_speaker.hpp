#pragma once
// pcspkr — the PC speaker through the kernel's input device for it (a /dev/input/event device
// that takes EV_SND / SND_TONE events). Opened once and kept open; ticks come from the timer.

#include <memory>

#include "sound/timer_tick.hpp"
#include "sound/tone_output.hpp"

namespace morvane {

class PcSpeaker : public SoundOutput, ToneOutput {
public:
    // Null when no writable speaker device exists.
    static std::unique_ptr<PcSpeaker> open();
    ~PcSpeaker() override;

    TickSource& ticks() override { return *timer_; }
    ToneOutput& tones() override { return *this; }
    std::string_view name() const override { return "pcspkr"; }

private:
    explicit PcSpeaker(int device);
    void sound(std::uint16_t hertz) override;

    int device_;
    std::unique_ptr<TimerTick> timer_;
};

// Silences the speaker at once; safe in a signal handler. The kernel keeps a speaker tone going
// after the program has gone, so every end and every stop signal calls this.
void silenceNow() noexcept;

}  // namespace morvane

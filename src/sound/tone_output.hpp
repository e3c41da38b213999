#pragma once
// The platform side of the tone player: something that sounds a square wave, and something that
// ticks the sequencer while it runs. One sound output (pcspkr, alsa, wav, off) provides both.

#include <cstdint>
#include <string_view>

namespace morvane {

class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // Holds the square wave of `hertz` until changed; 0 is silence. Called with the sequencer's
    // lock held, from the tick or from shutdown.
    virtual void sound(std::uint16_t hertz) = 0;
};

class TickTarget {
public:
    virtual ~TickTarget() = default;
    // One sequencer step. False when the sequencer has stopped: no further tick is wanted.
    virtual bool tick() = 0;
};

class TickSource {
public:
    virtual ~TickSource() = default;
    // Ticks `target`, the first tick at once, one every 2048/1193182 s after that, until a tick
    // returns false or stop() is called. Called only while no ticks run for the sequencer.
    virtual void start(TickTarget& target) = 0;
    // Returns once no tick is running and none will come until the next start().
    virtual void stop() = 0;
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual TickSource& ticks() = 0;
    virtual ToneOutput& tones() = 0;
    // What actually sounds: "pcspkr", "alsa", "wav" or "off".
    virtual std::string_view name() const = 0;
};

}  // namespace morvane

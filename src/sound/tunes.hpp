#pragma once
// What the rest of the program needs of the tone player.

#include <string_view>

namespace morvane {

class Tunes {
public:
    virtual ~Tunes() = default;
    // Queues the music string and, in foreground mode, waits until the tune has all but ended.
    // Error 5 for a fault in the string.
    virtual void play(std::string_view musicString) = 0;
    virtual bool sequencerRunning() const = 0;
    // Sleeps until the sequencer has stopped (the alert beep waits for this).
    virtual void waitUntilStopped() = 0;
};

}  // namespace morvane

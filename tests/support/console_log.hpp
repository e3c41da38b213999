#pragma once
// Doubles for the console's tests: a tone player that never sounds and a screen observer, both
// writing what happens into one log, so that a test can tell the order of a wait for the tone
// sequencer and the bell.

#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.hpp"
#include "sound/tunes.hpp"

namespace morvane::testing {

using ConsoleLog = std::vector<std::string>;

class LoggedTunes : public Tunes {
public:
    explicit LoggedTunes(ConsoleLog& log) : log_(log) {}
    void play(std::string_view) override { log_.push_back("play"); }
    bool sequencerRunning() const override { return false; }
    void waitUntilStopped() override { log_.push_back("wait for tunes"); }

private:
    ConsoleLog& log_;
};

class LoggedBell : public ScreenObserver {
public:
    explicit LoggedBell(ConsoleLog& log) : log_(log) {}
    void screenChanged() override {}
    void bell() override { log_.push_back("bell"); }

private:
    ConsoleLog& log_;
};

}  // namespace morvane::testing

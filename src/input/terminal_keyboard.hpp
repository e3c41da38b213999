#pragma once
// The keyboard of the user's terminal: bytes read from /dev/tty and decoded into keys. Waiting
// sleeps in poll(2); a frame is sent first, so the screen is complete before any wait.

#include <chrono>

#include "input/key_decoder.hpp"
#include "input/keyboard.hpp"

namespace morvane {

class Terminal;
class TerminalPresenter;

class TerminalKeyboard final : public Keyboard {
public:
    TerminalKeyboard(Terminal& terminal, TerminalPresenter& presenter);

    KeyEvent poll() override;
    KeyEvent wait() override;
    void discardTyped() override;

private:
    using Clock = std::chrono::steady_clock;

    void readWaiting();
    // The next decoded key; replies go to the terminal.
    KeyEvent takeKey();
    std::chrono::milliseconds quietFor() const;

    Terminal& terminal_;
    TerminalPresenter& presenter_;
    KeyDecoder decoder_;
    Clock::time_point lastInput_{};
};

}  // namespace morvane

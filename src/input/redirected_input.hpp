#pragma once
// Keys from standard input when it is not the terminal (a file or a pipe): each byte is the
// character key with that code, read one at a time as it is needed, and its end is reported. A
// terminating signal is noticed before every byte, so endless input cannot hold the program.

#include <functional>

#include "input/keyboard.hpp"

namespace morvane {

class RedirectedInput final : public Keyboard {
public:
    // `beforeWait` sends the pending frame (the screen may still be on a terminal).
    explicit RedirectedInput(int fd, std::function<void()> beforeWait = {});

    // The next byte when one is there (or the end); nothing while a pipe holds no byte yet.
    KeyEvent poll() override;
    KeyEvent wait() override;
    // The next byte, as wait gives it: what the program does never depends on how fast whoever
    // writes the input writes it.
    KeyEvent keyPoll() override;
    // Nothing is typed ahead into a file or a pipe.
    void discardTyped() override {}

private:
    KeyEvent readByte();

    int fd_;
    std::function<void()> beforeWait_;
    bool ended_ = false;
};

}  // namespace morvane

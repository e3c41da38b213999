#pragma once
// Small stand-ins for parts of the program that start-up wires in once they exist, so that the
// binary always builds and runs.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "console/keyboard.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"

namespace morvane::stand_in {

// Bytes of a file descriptor as keys, one at a time.
class ByteKeyboard final : public Keyboard {
public:
    ByteKeyboard(int fd, std::function<void()> beforeWait)
        : fd_(fd), beforeWait_(std::move(beforeWait)) {}
    KeyEvent poll() override { return ready(0) ? take() : KeyEvent{}; }
    KeyEvent wait() override {
        if (beforeWait_) beforeWait_();
        ready(-1);
        return take();
    }
    void discardTyped() override {
        while (ready(0) && take().kind == KeyEvent::Kind::Key) {
        }
    }

private:
    bool ready(int timeout) {
        pollfd watched{fd_, POLLIN, 0};
        for (;;) {
            const int got = ::poll(&watched, 1, timeout);
            if (got >= 0) return got > 0;
            if (errno != EINTR) return false;
            checkTermination();
        }
    }
    KeyEvent take() {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t got = ::read(fd_, &byte, 1);
            if (got == 1) return {KeyEvent::Kind::Key, Key{byte, 0}};
            if (got < 0 && errno == EINTR) {
                checkTermination();
                continue;
            }
            return {KeyEvent::Kind::EndOfInput, {}};
        }
    }
    int fd_;
    std::function<void()> beforeWait_;
};


}  // namespace morvane::stand_in

#include "input/redirected_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "errors/termination.hpp"

namespace morvane {

RedirectedInput::RedirectedInput(int fd, std::function<void()> beforeWait)
    : fd_(fd), beforeWait_(std::move(beforeWait)) {}

KeyEvent RedirectedInput::readByte() {
    while (!ended_) {
        unsigned char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got == 1) {
            // A NUL byte stands for the key that gives NUL: Ctrl-2.
            if (byte == 0) return {KeyEvent::Kind::Key, Key{0, scan::kCtrl2}};
            return {KeyEvent::Kind::Key, Key{byte, 0}};
        }
        if (got < 0 && errno == EINTR) {
            checkTermination();
            continue;
        }
        // Input left in non-blocking mode by whoever started the program: nothing there yet is
        // not the end, so sleep until the next byte (or the end) comes.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                checkTermination();
                continue;
            }
        }
        // The end, or input that cannot be read any more: either way no further key comes.
        ended_ = true;
    }
    return {KeyEvent::Kind::EndOfInput, {}};
}

KeyEvent RedirectedInput::poll() { return readByte(); }

KeyEvent RedirectedInput::wait() {
    if (beforeWait_) beforeWait_();
    return readByte();
}

}  // namespace morvane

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
        // Input that never ends (/dev/zero, `yes`) never interrupts a read: a terminating signal
        // is looked for before every byte, not only when a read or a wait is interrupted.
        checkTermination();
        unsigned char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got == 1) {
            // A NUL byte stands for the key that gives NUL: Ctrl-2.
            if (byte == 0) return {KeyEvent::Kind::Key, Key{0, scan::kCtrl2}};
            return {KeyEvent::Kind::Key, Key{byte, 0}};
        }
        if (got < 0 && errno == EINTR) continue;
        // Input left in non-blocking mode by whoever started the program: nothing there yet is
        // not the end, so sleep until the next byte (or the end) comes.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        // The end, or input that cannot be read any more: either way no further key comes.
        ended_ = true;
    }
    return {KeyEvent::Kind::EndOfInput, {}};
}

// A pipe that has not ended but holds nothing yet has no key waiting. A regular file is always
// readable, so it is read on to its end.
KeyEvent RedirectedInput::poll() {
    while (!ended_) {
        checkTermination();
        pollfd ready{fd_, POLLIN, 0};
        const int count = ::poll(&ready, 1, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count == 0) return {};
        break;  // a byte, the end, or an error: the read tells which
    }
    return readByte();
}

KeyEvent RedirectedInput::wait() {
    if (beforeWait_) beforeWait_();
    return readByte();
}

KeyEvent RedirectedInput::keyPoll() { return wait(); }

}  // namespace morvane

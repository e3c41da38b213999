#include "input/terminal_keyboard.hpp"

#include <poll.h>

#include <cerrno>

#include "errors/termination.hpp"
#include "input/terminal.hpp"
#include "screen/terminal_presenter.hpp"

namespace morvane {

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, TerminalPresenter& presenter)
    : terminal_(terminal), presenter_(presenter) {}

void TerminalKeyboard::readWaiting() {
    const std::string bytes = terminal_.readAvailable();
    if (bytes.empty()) return;
    decoder_.feed(bytes);
    lastInput_ = Clock::now();
}

std::chrono::milliseconds TerminalKeyboard::quietFor() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
}

KeyEvent TerminalKeyboard::takeKey() {
    while (auto input = decoder_.next(quietFor())) {
        switch (input->kind) {
            case DecodedInput::Kind::Key: return {KeyEvent::Kind::Key, input->key};
            // The editor beeps at it as at any key it refuses: after a tune, never in a discard.
            case DecodedInput::Kind::Refused:
                return {KeyEvent::Kind::Key, Key{0, scan::kRefusedCharacter}};
            case DecodedInput::Kind::CursorStyle:
            case DecodedInput::Kind::AttributesReply: terminal_.noteReply(*input); break;
            case DecodedInput::Kind::Ignored: break;
        }
    }
    return {};
}

KeyEvent TerminalKeyboard::poll() {
    // A caller that polls in a loop (the key flush) must not outlast a terminating signal.
    checkTermination();
    readWaiting();
    return takeKey();
}

KeyEvent TerminalKeyboard::wait() {
    presenter_.frame();
    for (;;) {
        // A signal that came before this wait began interrupts no poll: look for it first.
        checkTermination();
        readWaiting();
        if (KeyEvent event = takeKey(); event.kind == KeyEvent::Kind::Key) return event;
        if (terminal_.hungUp()) {
            checkTermination();  // the SIGHUP that comes with a hang-up ends the program
            return {KeyEvent::Kind::EndOfInput, {}};
        }
        int timeout = -1;
        if (decoder_.holdsPartial()) {
            // Sleep only until the Esc wait is over; then a lone Esc is the Esc key.
            const auto left = KeyDecoder::kEscapeWait - quietFor();
            timeout =
                static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)) + 1;
        }
        pollfd ready[2] = {{terminal_.fd(), POLLIN, 0}, {terminal_.wakeFd(), POLLIN, 0}};
        const int count = ::poll(ready, 2, timeout);
        if (count < 0) {
            if (errno != EINTR) return {KeyEvent::Kind::EndOfInput, {}};
            checkTermination();
        }
        if (count < 0 || (count > 0 && ready[1].revents != 0)) {
            terminal_.drainWake();
            presenter_.frame();  // resized or continued: the frame draws everything anew
        }
    }
}

void TerminalKeyboard::discardTyped() {
    readWaiting();
    // Replies to the start-up queries are not typed keys: they are kept track of, keys dropped.
    while (takeKey().kind == KeyEvent::Kind::Key) {
    }
}

}  // namespace morvane

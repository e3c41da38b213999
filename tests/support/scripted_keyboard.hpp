#pragma once
// A keyboard for tests: keys come from a script, in order. "Waiting" keys are the ones the test
// has marked as typed ahead; wait() takes the next scripted key, or reports the end of input.

#include <deque>
#include <functional>
#include <string_view>

#include "input/keyboard.hpp"

namespace morvane::testing {

class ScriptedKeyboard : public Keyboard {
public:
    // Keys typed before the program looks: poll() sees them.
    void typeAhead(Key key) { waiting_.push_back(key); }
    void typeAhead(std::string_view characters) {
        for (char c : characters) waiting_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    }
    // Keys the user types only once the program waits: wait() takes them after the waiting ones.
    void typeLater(Key key) { later_.push_back(key); }
    void typeLater(std::string_view characters) {
        for (char c : characters) later_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    }
    // When set, the end of the script is reported as the end of redirected input.
    void endsWithEndOfInput(bool value) { endOfInput_ = value; }

    KeyEvent poll() override {
        ++polls;
        if (!waiting_.empty()) return take(waiting_);
        if (endOfInput_ && later_.empty()) return {KeyEvent::Kind::EndOfInput, {}};
        return {};
    }
    KeyEvent wait() override {
        ++waits;
        if (beforeWait) beforeWait();
        if (!waiting_.empty()) return take(waiting_);
        if (!later_.empty()) return take(later_);
        return {KeyEvent::Kind::EndOfInput, {}};
    }
    void discardTyped() override {
        ++discards;
        waiting_.clear();
    }

    // Runs as each wait() begins, before the key is taken: lets a test look at the screen the
    // user sees while waiting, or type keys ahead at that moment.
    std::function<void()> beforeWait;

    int polls = 0;
    int waits = 0;
    int discards = 0;

private:
    static KeyEvent take(std::deque<Key>& keys) {
        KeyEvent event{KeyEvent::Kind::Key, keys.front()};
        keys.pop_front();
        return event;
    }

    std::deque<Key> waiting_;
    std::deque<Key> later_;
    bool endOfInput_ = false;
};

}  // namespace morvane::testing

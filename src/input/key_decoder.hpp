#pragma once
// Turns the bytes a terminal sends into the program's keys. `matchInput` looks at the front of the
// pending bytes and says whether they hold one complete key (or terminal reply), could still
// become one, or can never be one. KeyDecoder keeps the bytes between reads and settles a lone Esc
// by how long the terminal has been quiet; the caller owns the clock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/keyboard.hpp"

namespace morvane {

struct DecodedInput {
    enum class Kind : std::uint8_t {
        Key,              // a key for the program
        Refused,          // a typed character that code page 437 lacks
        CursorStyle,      // the terminal's answer to the cursor-style query; cursorStyle holds it
        AttributesReply,  // the answer to the device-attributes query, always asked last
        Ignored,          // a sequence or reply that means nothing to the program
    };
    Kind kind = Kind::Ignored;
    Key key{};
    // The DECSCUSR number the terminal reported, or -1 when it did not know the query.
    int cursorStyle = -1;
    friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

// What is left of a sequence that ran too long: its remaining bytes are dropped as they come.
enum class SequenceRest : std::uint8_t {
    None,
    Parameters,  // CSI: parameter and intermediate bytes, up to and with the final byte
    Digits,      // SS3: digits, up to and with the final byte
    String,      // DCS: everything up to and with the string terminator (Esc \ or BEL)
};

struct InputMatch {
    // Overlong: the front is a sequence longer than any key or reply; `length` bytes are dropped
    // and `rest` says which bytes after them still belong to it. The decision is taken at a fixed
    // length, so it is the same however the bytes were split into reads.
    enum class Status : std::uint8_t { Complete, Partial, Invalid, Overlong };
    Status status = Status::Invalid;
    std::size_t length = 0;  // bytes taken by a complete match, or dropped by an invalid one
    DecodedInput input{};
    SequenceRest rest = SequenceRest::None;
};

// The front of `bytes` (not empty).
InputMatch matchInput(std::string_view bytes);

class KeyDecoder {
public:
    // How long the terminal must stay quiet before an Esc that could start a sequence is taken
    // as the Esc key.
    static constexpr std::chrono::milliseconds kEscapeWait{25};

    void feed(std::string_view bytes) { pending_.append(bytes); }
    // The next input, or nothing while the bytes so far are only the start of one. `quietFor` is
    // the time since the last byte arrived.
    std::optional<DecodedInput> next(std::chrono::milliseconds quietFor);
    // True while the bytes kept are the start of a sequence waiting for more (or for the Esc wait),
    // or the rest of an overlong sequence is still being dropped.
    bool holdsPartial() const { return !pending_.empty() || skipping_ != SequenceRest::None; }
    void clear() {
        pending_.clear();
        skipping_ = SequenceRest::None;
    }

private:
    std::optional<DecodedInput> settleTimedOut();
    // Drops the bytes of an overlong sequence's rest from the front; false while more may come.
    bool skipRest();

    std::string pending_;
    SequenceRest skipping_ = SequenceRest::None;
};

}  // namespace morvane

#include "input/key_decoder.hpp"

#include <algorithm>

#include "input/key_templates.hpp"
#include "screen/code_page_437.hpp"

namespace morvane {

namespace {

using Status = InputMatch::Status;
using Kind = DecodedInput::Kind;

constexpr char kEsc = '\x1b';
// Longer sequences than these are garbage, not the start of something: drop them rather than
// hold keys back behind them.
constexpr std::size_t kLongestSequence = 32;
constexpr std::size_t kLongestReply = 128;

std::uint8_t byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

InputMatch complete(std::size_t length, DecodedInput input) {
    return {Status::Complete, length, input};
}
InputMatch completeKey(std::size_t length, Key key) {
    return complete(length, {Kind::Key, key, -1});
}
InputMatch ignored(std::size_t length) { return complete(length, {Kind::Ignored, {}, -1}); }
InputMatch partial() { return {Status::Partial, 0, {}}; }
InputMatch invalid(std::size_t length) { return {Status::Invalid, length == 0 ? 1 : length, {}}; }
InputMatch overlong(std::size_t length, SequenceRest rest) {
    return {Status::Overlong, length, {}, rest};
}

InputMatch forOptionalKey(std::size_t length, std::optional<Key> key) {
    return key ? completeKey(length, *key) : ignored(length);
}

// A typed character outside ASCII: the code page 437 byte, or the bell when there is none. The
// picture glyphs of bytes 1-31 are refused too: as keys they would be control codes, and a pasted
// heart would break off the program.
InputMatch forCharacter(std::size_t length, char32_t character) {
    if (auto byte = cp437::fromUnicode(character); byte && *byte >= 32)
        return completeKey(length, Key{*byte, 0});
    return complete(length, {Kind::Refused, {}, -1});
}

// One UTF-8 character at the front, strictly: no overlong forms, no surrogates.
struct Utf8 {
    Status status;
    std::size_t length;
    char32_t character;
};

Utf8 readUtf8(std::string_view bytes) {
    const std::uint8_t lead = byteAt(bytes, 0);
    std::size_t length = 0;
    char32_t value = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {Status::Invalid, 1, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {Status::Partial, 0, 0};
        const std::uint8_t b = byteAt(bytes, i);
        const std::uint8_t from = i == 1 ? low : 0x80;
        const std::uint8_t to = i == 1 ? high : 0xBF;
        if (b < from || b > to) return {Status::Invalid, i, 0};
        value = (value << 6) | (b & 0x3F);
    }
    return {Status::Complete, length, value};
}

InputMatch matchCharacter(std::string_view bytes) {
    const std::uint8_t b = byteAt(bytes, 0);
    if (b == 0) return completeKey(1, Key{0, scan::kCtrl2});   // Ctrl-2 and Ctrl-Space
    if (b == 127 || b == 8) return completeKey(1, Key{8, 0});  // Backspace, whichever it sends
    if (b < 0x80) return completeKey(1, Key{b, 0});
    const Utf8 u = readUtf8(bytes);
    if (u.status == Status::Partial) return partial();
    if (u.status == Status::Invalid) return invalid(u.length);
    return forCharacter(u.length, u.character);
}

// Numbers of a CSI parameter string, split at ';'; a field's sub-parameters after ':' are kept
// apart. Missing fields are 0.
struct Field {
    int value = 0;
    int sub = 0;
    bool hasSub = false;
};

std::optional<Field> readField(std::string_view& text) {
    Field field;
    std::size_t at = 0;
    auto number = [&](int& out) {
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (++digits > 7) return false;
            out = out * 10 + (text[at] - '0');
            ++at;
        }
        return true;
    };
    if (!number(field.value)) return std::nullopt;
    if (at < text.size() && text[at] == ':') {
        ++at;
        field.hasSub = true;
        if (!number(field.sub)) return std::nullopt;
        while (at < text.size() && text[at] != ';') ++at;  // further sub-parameters: not needed
    }
    if (at < text.size() && text[at] != ';') return std::nullopt;
    text.remove_prefix(at < text.size() ? at + 1 : at);
    return field;
}

// A character key with modifiers, as the CSI u form (kitty, foot, xterm's formatOtherKeys) and
// xterm's modifyOtherKeys form report it.
InputMatch forModifiedCharacter(std::size_t length, int character, int modifier, int event) {
    if (event == 3) return ignored(length);  // a key release
    if (modifier == 0) modifier = 1;
    const int bits = modifier - 1;
    if (character >= 128 && (bits & ~1) == 0) {
        if (character >= 0xE000 && character <= 0xF8FF) return ignored(length);  // kitty's own keys
        return forCharacter(length, static_cast<char32_t>(character));
    }
    return forOptionalKey(length,
                          keyForModifiedCharacter(static_cast<char32_t>(character), modifier));
}

InputMatch interpretCsi(std::string_view sequence) {
    const std::size_t length = sequence.size();
    const char final = sequence.back();
    std::string_view params = sequence.substr(2, length - 3);
    if (!params.empty() && params.front() == '?' && final == 'c')
        return complete(length, {Kind::AttributesReply, {}, -1});
    if (final == 'u') {
        auto character = readField(params);
        auto modifier = readField(params);
        if (!character) return ignored(length);
        const Field mod = modifier.value_or(Field{1, 1, false});
        return forModifiedCharacter(length, character->value, mod.value, mod.hasSub ? mod.sub : 1);
    }
    if (final == '~' && params.starts_with("27;")) {
        params.remove_prefix(3);
        auto modifier = readField(params);
        auto character = readField(params);
        if (!modifier || !character) return ignored(length);
        return forModifiedCharacter(length, character->value, modifier->value, 1);
    }
    // Focus reports, window reports and everything else no template names are dropped whole.
    return forOptionalKey(length, keyForSequence(sequence));
}

InputMatch matchCsi(std::string_view bytes) {
    if (bytes.size() < 3) return partial();
    if (bytes[2] == '[') {  // the Linux console's F1-F5: CSI [ A-E
        if (bytes.size() < 4) return partial();
        return forOptionalKey(4, keyForSequence(bytes.substr(0, 4)));
    }
    std::size_t at = 2;
    const std::size_t limit = std::min(bytes.size(), kLongestSequence + 1);
    while (at < limit && byteAt(bytes, at) >= 0x30 && byteAt(bytes, at) <= 0x3F) ++at;
    while (at < limit && byteAt(bytes, at) >= 0x20 && byteAt(bytes, at) <= 0x2F) ++at;
    if (at > kLongestSequence) return overlong(at, SequenceRest::Parameters);
    if (at == bytes.size()) return partial();
    const std::uint8_t final = byteAt(bytes, at);
    if (final < 0x40 || final > 0x7E) return invalid(at);  // cut short: drop what came so far
    return interpretCsi(bytes.substr(0, at + 1));
}

InputMatch matchSs3(std::string_view bytes) {
    std::size_t at = 2;
    const std::size_t limit = std::min(bytes.size(), kLongestSequence + 1);
    while (at < limit && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    if (at > kLongestSequence) return overlong(at, SequenceRest::Digits);
    if (at == bytes.size()) return partial();
    const std::uint8_t final = byteAt(bytes, at);
    if (final < 0x40 || final > 0x7E) return invalid(at);
    const std::size_t length = at + 1;
    // The numeric keypad in application mode sends SS3 with a letter for each key.
    if (length == 3) {
        if (final == 'M') return completeKey(3, Key{13, 0});
        if (final == 'X') return completeKey(3, Key{'=', 0});
        if (final >= 'j' && final <= 'y') {
            static constexpr std::string_view kKeypad = "*+,-./0123456789";
            return completeKey(3, Key{static_cast<std::uint8_t>(kKeypad[final - 'j']), 0});
        }
    }
    return forOptionalKey(length, keyForSequence(bytes.substr(0, length)));
}

// A device control string, here only ever the answer to the cursor-style query:
// DCS 1 $ r Ps SP q ST when the terminal knows it, DCS 0 $ r ST when not.
InputMatch matchDcs(std::string_view bytes) {
    for (std::size_t at = 2; at < std::min(bytes.size(), kLongestReply); ++at) {
        // The string ends with ST (Esc \); a few terminals end it with BEL instead.
        std::size_t terminator = 0;
        if (bytes[at] == '\a') {
            terminator = 1;
        } else if (bytes[at] == kEsc) {
            if (at + 1 == bytes.size()) return partial();
            if (bytes[at + 1] != '\\') return invalid(at);
            terminator = 2;
        } else {
            continue;
        }
        const std::size_t length = at + terminator;
        std::string_view body = bytes.substr(2, at - 2);
        if (!body.starts_with("1$r") || !body.ends_with(" q"))
            return complete(length, {Kind::CursorStyle, {}, -1});
        body = body.substr(3, body.size() - 5);
        int style = 0;
        if (body.empty() || body.size() > 2) return complete(length, {Kind::CursorStyle, {}, -1});
        for (char c : body) {
            if (c < '0' || c > '9') return complete(length, {Kind::CursorStyle, {}, -1});
            style = style * 10 + (c - '0');
        }
        return complete(length, {Kind::CursorStyle, {}, style});
    }
    return bytes.size() >= kLongestReply ? overlong(kLongestReply, SequenceRest::String)
                                         : partial();
}

}  // namespace

InputMatch matchInput(std::string_view bytes) {
    if (bytes.empty()) return partial();
    if (bytes[0] != kEsc) return matchCharacter(bytes);
    if (bytes.size() == 1) return partial();
    const std::uint8_t second = byteAt(bytes, 1);
    switch (second) {
        case '[': return matchCsi(bytes);
        case 'O': return matchSs3(bytes);
        case 'P':
            if (bytes.size() == 2) return partial();
            // A reply starts with a digit or '$'; anything else was Alt-Shift-P.
            if (byteAt(bytes, 2) >= 0x20 && byteAt(bytes, 2) <= 0x3F) return matchDcs(bytes);
            return forOptionalKey(2, altKeyFor('P'));
        case kEsc: {
            // No sequence starts with three Esc bytes, so the first of them is the Esc key. This
            // also keeps a long run of Esc bytes (a key held down, a paste) from nesting one call
            // per byte.
            if (bytes.size() > 2 && bytes[2] == kEsc) return completeKey(1, Key{27, 0});
            // rxvt and others send Alt with a key as Esc before the key's own bytes.
            const InputMatch inner = matchInput(bytes.substr(1));
            if (inner.status == Status::Partial) return partial();
            if (inner.status == Status::Overlong) return overlong(inner.length + 1, inner.rest);
            if (inner.status == Status::Invalid) return completeKey(1, Key{27, 0});
            if (inner.input.kind != Kind::Key) return ignored(inner.length + 1);
            return forOptionalKey(inner.length + 1,
                                  keyForSequence(bytes.substr(1, inner.length), true));
        }
        default: break;
    }
    if (second >= 0x80) {  // Alt with a character outside ASCII: the PC has no such key
        const Utf8 u = readUtf8(bytes.substr(1));
        if (u.status == Status::Partial) return partial();
        if (u.status == Status::Invalid) return completeKey(1, Key{27, 0});
        return ignored(1 + u.length);
    }
    return forOptionalKey(2, altKeyFor(second));
}

std::optional<DecodedInput> KeyDecoder::settleTimedOut() {
    if (pending_[0] != kEsc) {  // a character whose last bytes never came
        pending_.clear();
        return std::nullopt;
    }
    // Esc alone, or Esc followed by another Esc: the Esc key.
    if (pending_.size() == 1 || pending_[1] == kEsc) {
        pending_.erase(0, 1);
        return DecodedInput{Kind::Key, Key{27, 0}, -1};
    }
    // Esc and one byte that could have begun a sequence (O, [ or P): Alt with that key.
    if (pending_.size() == 2 && byteAt(pending_, 1) < 0x80) {
        const auto key = altKeyFor(byteAt(pending_, 1));
        pending_.clear();
        if (key) return DecodedInput{Kind::Key, *key, -1};
        return std::nullopt;
    }
    // A sequence cut short: drop it whole.
    pending_.clear();
    return std::nullopt;
}

bool KeyDecoder::skipRest() {
    std::size_t at = 0;
    bool done = false;
    while (at < pending_.size() && !done) {
        const std::uint8_t b = byteAt(pending_, at);
        switch (skipping_) {
            case SequenceRest::None: done = true; break;
            case SequenceRest::Parameters:
            case SequenceRest::Digits: {
                const bool more = skipping_ == SequenceRest::Parameters ? b >= 0x20 && b <= 0x3F
                                                                        : b >= '0' && b <= '9';
                if (more) {
                    ++at;
                } else {
                    // A final byte ends the sequence and goes with it; anything else cut it short.
                    if (b >= 0x40 && b <= 0x7E) ++at;
                    done = true;
                }
                break;
            }
            case SequenceRest::String:
                if (b == '\a') {
                    ++at;
                    done = true;
                } else if (b == static_cast<std::uint8_t>(kEsc)) {
                    if (at + 1 == pending_.size()) {
                        pending_.erase(0, at);
                        return false;  // Esc \ may be on its way
                    }
                    if (pending_[at + 1] == '\\') at += 2;
                    done = true;
                } else {
                    ++at;
                }
                break;
        }
    }
    pending_.erase(0, at);
    if (done) skipping_ = SequenceRest::None;
    return done;
}

std::optional<DecodedInput> KeyDecoder::next(std::chrono::milliseconds quietFor) {
    while (!pending_.empty()) {
        if (skipping_ != SequenceRest::None) {
            // Once the terminal has gone quiet the sequence is over, whatever it lacked.
            if (!skipRest() && quietFor >= kEscapeWait) skipping_ = SequenceRest::None;
            if (skipping_ != SequenceRest::None) return std::nullopt;
            continue;
        }
        const InputMatch match = matchInput(pending_);
        if (match.status == Status::Overlong) {
            pending_.erase(0, match.length);
            skipping_ = match.rest;
            continue;
        }
        if (match.status == Status::Partial) {
            if (quietFor < kEscapeWait) return std::nullopt;
            if (auto settled = settleTimedOut()) return settled;
            continue;
        }
        pending_.erase(0, match.length);
        if (match.status == Status::Complete && match.input.kind != Kind::Ignored)
            return match.input;
    }
    if (quietFor >= kEscapeWait) skipping_ = SequenceRest::None;
    return std::nullopt;
}

}  // namespace morvane

/*
 * Writes text with backslash escapes and reads it back, each in one pass over the bytes. Both
 * directions need the same `quoted` bytes: the reader refuses one that stands bare, and takes a
 * backslash before one as its escape.
 */
#include "cli/escaped_text.hpp"

namespace morvane {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";

bool isControl(char c) {
    // Through unsigned char, since where char is signed a byte from 0x80 up would be negative and
    // pass for a control byte.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A hexadecimal digit in either case, or -1.
int hexDigit(char c) {
    const auto lower = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    const auto at = kHex.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string escapedText(std::string_view text, std::string_view quoted, bool blankEnds) {
    std::string escaped;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        // Only the outermost byte at each end: of two leading blanks the second stays bare, as a
        // trim already stops at the first one's backslash.
        const bool blankAtAnEnd =
            blankEnds && (c == ' ' || c == '\t') && (at == 0 || at + 1 == text.size());
        if (c == '\\' || quoted.find(c) != std::string_view::npos) {
            escaped += '\\';
            escaped += c;
        } else if (isControl(c) || blankAtAnEnd) {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> unescapedText(std::string_view escaped, std::string_view quoted) {
    std::string text;
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        const char c = escaped[at];
        if (isControl(c) || quoted.find(c) != std::string_view::npos) return std::nullopt;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++at == escaped.size()) return std::nullopt;
        const char next = escaped[at];
        if (next == '\\' || quoted.find(next) != std::string_view::npos) {
            text += next;
            continue;
        }
        // Two digits must follow the x: in \x4 the x is at 1 and the size is 3, so 1 + 2 >= 3
        // gives nothing.
        if (next != 'x' || at + 2 >= escaped.size()) return std::nullopt;
        const int high = hexDigit(escaped[at + 1]);
        const int low = hexDigit(escaped[at + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // \x1f gives 1 * 16 + 15 = 31.
        text += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return text;
}

}  // namespace morvane

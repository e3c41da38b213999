/*
 * Writes names and words for messages in a form that a shell with $'...' quoting reads back as the
 * same bytes. Simple input takes a short path in quotedName or quotedWord, and the rest goes to
 * shellQuoted, which cuts it into runs of printable characters and runs of escaped bytes.
 * Malformed UTF-8 is not an error: its bytes appear as escapes.
 */
#include "cli/quoted_names.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvane {

namespace {

// A list of what needs no quotes, so a byte not named here, such as a space, '*', '$' or '~', gets
// the name quoted.
bool standsAsItIs(unsigned char byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9'))
        return true;
    switch (byte) {
        case '%':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '=':
        case '@':
        case '_': return true;
        default: return false;
    }
}

// The length of the well-formed UTF-8 sequence of a printable character starting at `at`, or 0.
std::size_t printableSequence(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) return 1;
    std::size_t length = 0;
    char32_t code = 0;
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 lie beyond
    // U+10FFFF, so both fall through to 0.
    if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
        code = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        code = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        code = byte & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // E0 80 AF, for instance, decodes to 0x2F, which fits in one byte, and is refused.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // C1 controls and the line and paragraph separators act on some terminals.
    const bool control = (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029;
    if (overlong || surrogate || control || code > 0x10FFFF) return 0;
    return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\v': out += "\\v"; return;
        default: break;
    }
    // Three octal digits, whatever the value: 0x1B gives \033 and 0xFF gives \377.
    const std::array<char, 4> octal = {'\\', static_cast<char>('0' + (byte >> 6)),
                                       static_cast<char>('0' + ((byte >> 3) & 7)),
                                       static_cast<char>('0' + (byte & 7))};
    out.append(octal.data(), octal.size());
}

std::string shellQuoted(std::string_view text) {
    // Runs of printable characters go between single quotes, runs of the rest into $'...', and a
    // single quote stands alone as \'.
    std::string out;
    enum class Run { None, Quoted, Escaped } run = Run::None;
    const auto close = [&] {
        if (run != Run::None) out += '\'';
        run = Run::None;
    };
    // "it's" becomes 'it'\''s', and a, newline, b becomes 'a'$'\n''b'. A backslash counts as
    // printable and stays literal between single quotes.
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\'') {
            close();
            out += "\\'";
            ++at;
            continue;
        }
        if (const std::size_t length = printableSequence(text, at); length > 0) {
            if (run != Run::Quoted) {
                close();
                out += '\'';
                run = Run::Quoted;
            }
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        if (run != Run::Escaped) {
            close();
            out += "$'";
            run = Run::Escaped;
        }
        appendEscaped(out, static_cast<unsigned char>(text[at]));
        // Only one byte is passed over, so well-formed text right after a bad byte is recognised
        // again.
        ++at;
    }
    close();
    // An empty text still has to show as a word.
    return out.empty() ? "''" : out;
}

}  // namespace

std::string quotedName(std::string_view name) {
    bool plain = !name.empty();
    for (const char byte : name) plain = plain && standsAsItIs(static_cast<unsigned char>(byte));
    return plain ? std::string(name) : shellQuoted(name);
}

std::string quotedWord(std::string_view word) {
    bool plain = true;
    for (const char byte : word) {
        const auto value = static_cast<unsigned char>(byte);
        // Narrower than printableSequence: a word with other than ASCII characters goes to
        // shellQuoted, which still leaves the printable ones readable.
        plain = plain && value >= 0x20 && value < 0x7F && byte != '\'';
    }
    return plain ? "'" + std::string(word) + "'" : shellQuoted(word);
}

}  // namespace morvane

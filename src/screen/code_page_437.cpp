/*
 * Converts between the bytes of code page 437 and Unicode. Two tables cover bytes 0 to 31 and 128
 * to 255, ASCII stands for itself and 127 is handled apart; the reverse map is filled from the
 * same tables, so both directions agree on them. The low bytes are read two ways: toUnicode gives
 * their pictures, while textToUtf8 copies them as control characters.
 */
#include "screen/code_page_437.hpp"

#include <array>
#include <unordered_map>

namespace morvane::cp437 {

namespace {

// clang-format off
constexpr std::array<char32_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

// clang-format off
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

const std::unordered_map<char32_t, std::uint8_t>& reverseTable() {
    // Built once, on the first call, and shared after that; initialising a local static is
    // thread-safe in C++.
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        // Byte 0 is left out because fromUnicode answers every character below 128 before it looks
        // here.
        for (int b = 1; b < 32; ++b) map.emplace(kLow[b], static_cast<std::uint8_t>(b));
        map.emplace(0x2302, 127);
        for (int b = 128; b < 256; ++b) map.emplace(kHigh[b - 128], static_cast<std::uint8_t>(b));
        return map;
    }();
    return table;
}

}  // namespace

char32_t toUnicode(std::uint8_t byte) {
    if (byte < 32) return kLow[byte];
    // Must precede the next test, which would return 127 as the control character DEL.
    if (byte == 127) return 0x2302;
    if (byte < 128) return byte;
    return kHigh[byte - 128];
}

std::optional<std::uint8_t> fromUnicode(char32_t character) {
    // Control characters keep their own byte, so U+000A and the picture U+25D9 both give 10, and
    // toUnicode(10) gives back only the picture.
    if (character < 128) return static_cast<std::uint8_t>(character);
    const auto& table = reverseTable();
    if (auto it = table.find(character); it != table.end()) return it->second;
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2502 splits into 2, 0x14 and 0x02 and is written 0xE2 0x94 0x82.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string textToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, byte 0xB3 would be negative and pass for ASCII without the cast.
        auto byte = static_cast<std::uint8_t>(ch);
        if (byte < 128)
            out += ch;
        else
            appendUtf8(out, toUnicode(byte));
    }
    return out;
}

}  // namespace morvane::cp437

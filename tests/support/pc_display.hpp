#pragma once
// What the PC colour text display shows, written down independently of the program's own
// converters, so that a wrong entry there cannot also be the expectation: the glyph of every
// code-page-437 byte and the red, green and blue of the sixteen colours.
//
// Bytes 128-255 come from the C library's own CP437 converter; the picture glyphs of the control
// bytes 1-31 and 127 (which that converter leaves as control codes) are typed out below.

#include <iconv.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane::testing {

struct PcRgb {
    std::uint8_t red, green, blue;
    friend bool operator==(const PcRgb&, const PcRgb&) = default;
    friend void PrintTo(const PcRgb& rgb, std::ostream* out) {
        *out << int{rgb.red} << ", " << int{rgb.green} << ", " << int{rgb.blue};
    }
};

// clang-format off
inline constexpr std::array<PcRgb, 16> kPcPalette = {{
    {0, 0, 0},       // black
    {0, 0, 170},     // blue
    {0, 170, 0},     // green
    {0, 170, 170},   // cyan
    {170, 0, 0},     // red
    {170, 0, 170},   // magenta
    {170, 85, 0},    // brown
    {170, 170, 170}, // light grey
    {85, 85, 85},    // dark grey
    {85, 85, 255},   // light blue
    {85, 255, 85},   // light green
    {85, 255, 255},  // light cyan
    {255, 85, 85},   // light red
    {255, 85, 255},  // light magenta
    {255, 255, 85},  // yellow
    {255, 255, 255}, // white
}};

// The ANSI colour number (0-7) that shows each of the PC's first eight colours; the bright eight
// add 8. ANSI counts red as 1 and blue as 4, the PC the other way round.
inline constexpr std::array<int, 8> kAnsiNumberOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The pictures of bytes 1 to 31, then of byte 127.
inline constexpr std::array<std::string_view, 32> kPictureGlyphs = {
    "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
    "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", "⌂",
};
// clang-format on

// The glyph of every byte in UTF-8: byte 0 as U+0000, 32-126 as ASCII.
inline const std::array<std::string, 256>& cp437Glyphs() {
    static const std::array<std::string, 256> glyphs = [] {
        std::array<std::string, 256> table;
        table[0] = std::string(1, '\0');
        for (int b = 1; b < 32; ++b) table[b] = kPictureGlyphs[b - 1];
        for (int b = 32; b < 127; ++b) table[b] = std::string(1, static_cast<char>(b));
        table[127] = kPictureGlyphs[31];
        iconv_t convert = ::iconv_open("UTF-8", "CP437");
        if (convert == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP437 in iconv");
        for (int b = 128; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[8] = {};
            char* inPtr = &in;
            char* outPtr = out;
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof out;
            if (::iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) ==
                static_cast<std::size_t>(-1))
                throw std::runtime_error("iconv refused a CP437 byte");
            table[b] = std::string(out, sizeof out - outLeft);
        }
        ::iconv_close(convert);
        return table;
    }();
    return glyphs;
}

inline const std::string& cp437Glyph(std::uint8_t byte) { return cp437Glyphs()[byte]; }

// The byte whose glyph a UTF-8 character is; -1 for a character code page 437 lacks.
inline int cp437Byte(std::string_view character) {
    static const std::map<std::string, int, std::less<>> bytes = [] {
        std::map<std::string, int, std::less<>> map;
        for (int b = 0; b < 256; ++b) map.emplace(cp437Glyphs()[b], b);
        return map;
    }();
    const auto it = bytes.find(character);
    return it == bytes.end() ? -1 : it->second;
}

// The code-page-437 bytes of a text written in UTF-8 ('?' for a character the page lacks).
inline std::string cp437Bytes(std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const int byte = cp437Byte(utf8.substr(i, length));
        bytes.push_back(static_cast<char>(byte < 0 ? '?' : byte));
        i += length;
    }
    return bytes;
}

}  // namespace morvane::testing

/*
 * Loads a whole PSF1 font in the constructor and answers lookups from memory afterwards. The glyph
 * bitmaps lie in one flat byte array, and a map leads from a character to its glyph number. A
 * caller gets that number from glyphFor and hands it to pixel, which checks no ranges itself. A
 * wrong header, a missing table flag or too few bitmap bytes throws before an object exists.
 */
#include "screenshots/console_font.hpp"

#include <zlib.h>

#include <sstream>
#include <stdexcept>

namespace morvane::screenshots {
namespace {

std::vector<std::uint8_t> readGzipped(const std::filesystem::path& file) {
    gzFile in = gzopen(file.c_str(), "rb");
    if (in == nullptr) throw std::runtime_error("cannot open " + file.string());
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    int n;
    while ((n = gzread(in, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + n);
    gzclose(in);
    // gzread gives 0 at the end and a negative number on an error, so n still tells them apart
    // after closing.
    if (n < 0) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

}  // namespace

ConsoleFont::ConsoleFont(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = readGzipped(file);
    constexpr std::uint8_t kMode512 = 0x01, kModeHasTable = 0x02, kModeTableSequences = 0x04;
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
        throw std::runtime_error(file.string() + " is not a PSF1 console font");
    }
    const std::uint8_t mode = bytes[2];
    height_ = bytes[3];
    const std::size_t count = (mode & kMode512) != 0 ? 512 : 256;
    if ((mode & (kModeHasTable | kModeTableSequences)) == 0) {
        throw std::runtime_error(file.string() + " has no table of characters");
    }
    // One byte a line after the 4-byte header: 256 glyphs of 16 lines put the table at 4 + 4096 =
    // 4100.
    const std::size_t tableStart = 4 + count * static_cast<std::size_t>(height_);
    if (bytes.size() < tableStart) throw std::runtime_error(file.string() + " is cut short");
    bitmaps_.assign(bytes.begin() + 4, bytes.begin() + static_cast<std::ptrdiff_t>(tableStart));

    // Each glyph's entry: the characters it draws, then (after 0xFFFE) sequences of combining
    // characters, which a text screen never needs, then 0xFFFF.
    std::size_t glyph = 0;
    bool inSequences = false;
    for (std::size_t i = tableStart; i + 1 < bytes.size() && glyph < count; i += 2) {
        // Low byte first: 0x41 0x00 is U+0041.
        const char32_t entry = static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (entry == 0xFFFF) {
            ++glyph;
            inSequences = false;
        } else if (entry == 0xFFFE) {
            inSequences = true;
        } else if (!inSequences) {
            // When two glyphs list the same character, emplace keeps the first.
            glyphs_.emplace(entry, static_cast<int>(glyph));
        }
    }
}

int ConsoleFont::glyphFor(char32_t character) const {
    const auto found = glyphs_.find(character);
    if (found == glyphs_.end()) {
        std::ostringstream message;
        message << "the font has no glyph for U+" << std::hex << std::uppercase
                << static_cast<std::uint32_t>(character);
        throw std::runtime_error(message.str());
    }
    return found->second;
}

bool ConsoleFont::pixel(int glyph, int x, int y) const {
    const std::uint8_t line = bitmaps_[static_cast<std::size_t>(glyph * height_ + y)];
    // The leftmost pixel is the top bit: x = 0 tests 0x80, x = 7 tests 0x01.
    return (line & (0x80 >> x)) != 0;
}

}  // namespace morvane::screenshots

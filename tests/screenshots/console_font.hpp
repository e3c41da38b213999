#pragma once
// A Linux console font in PSF1 form (gzipped, as Debian ships them in /usr/share/consolefonts):
// 256 or 512 glyphs of 8 pixels by `height`, and the font's own table of the characters each
// glyph draws.

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace morvane::screenshots {

class ConsoleFont {
public:
    // Throws std::runtime_error when the file cannot be read or is no PSF1 font with a table.
    explicit ConsoleFont(const std::filesystem::path& file);

    int height() const { return height_; }
    // The glyph that draws the character; throws when the font has none, so that a picture
    // never shows a wrong character.
    int glyphFor(char32_t character) const;
    // Whether pixel `x` (0-7) of line `y` of the glyph is set.
    bool pixel(int glyph, int x, int y) const;

private:
    int height_ = 0;
    std::vector<std::uint8_t> bitmaps_;
    std::map<char32_t, int> glyphs_;
};

}  // namespace morvane::screenshots

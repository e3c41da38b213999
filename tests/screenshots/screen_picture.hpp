#pragma once
// A picture of the terminal's screen as the harness reads it through libvterm, drawn the way a
// VGA text screen draws it: cells 9 pixels wide and as tall as the font, the ninth column blank
// except for the line-drawing glyphs (code page 437's 192-223), which continue into it; the
// sixteen PC colours; while the program runs, the cursor in the cell's foreground colour, as a
// thin line at the bottom of the cell or as the whole cell (once it has ended, the cursor is the
// shell's).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "e2e/terminal_session.hpp"
#include "screenshots/console_font.hpp"

namespace morvane::screenshots {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

Picture drawScreen(const e2e::TerminalSession& term, const ConsoleFont& font);

// Writes the picture as an 8-bit RGB PNG with nothing in it but the pixels (no time stamp, no
// text chunks), so that the same screen always gives the same file.
void writePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace morvane::screenshots

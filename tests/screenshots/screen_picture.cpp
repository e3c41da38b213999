/*
 * Turns the terminal's cells into a buffer of RGB bytes and stores such a buffer as a PNG.
 * drawScreen looks up a glyph for each cell and then colours the whole cell pixel by pixel, the
 * cursor included. writePng knows nothing of terminals or fonts and relies only on rgb holding
 * width * height * 3 bytes.
 */
#include "screenshots/screen_picture.hpp"

#include <png.h>
#include <vterm.h>

#include <cstdio>
#include <stdexcept>

#include "support/pc_display.hpp"

namespace morvane::screenshots {
namespace {

constexpr int kCellWidth = 9;
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

// The code page 437 glyphs whose lines reach the right edge of the cell.
bool continuesRight(int glyph) { return glyph >= 192 && glyph <= 223; }

}  // namespace

Picture drawScreen(const e2e::TerminalSession& term, const ConsoleFont& font) {
    Picture picture;
    picture.width = term.columns() * kCellWidth;
    picture.height = term.rows() * font.height();
    picture.rgb.assign(static_cast<std::size_t>(picture.width * picture.height) * 3, 0);
    auto put = [&](int x, int y, int colour) {
        const testing::PcRgb& rgb = testing::kPcPalette[static_cast<std::size_t>(colour)];
        // Rows are packed without padding: at a width of 720, pixel x = 2, y = 1 starts at byte
        // (720 + 2) * 3 = 2166.
        const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
        picture.rgb[at] = rgb.red;
        picture.rgb[at + 1] = rgb.green;
        picture.rgb[at + 2] = rgb.blue;
    };
    for (int row = 1; row <= term.rows(); ++row) {
        for (int column = 1; column <= term.columns(); ++column) {
            const e2e::ScreenCell cell = term.cell(row, column);
            const int shownForeground = cell.foregroundNumber();
            const int shownBackground = cell.backgroundNumber();
            // A negative colour number means the cell names no palette entry, so it must be
            // replaced before put uses it as an index.
            const int foreground = shownForeground < 0 ? kDefaultForeground : shownForeground;
            const int background = shownBackground < 0 ? kDefaultBackground : shownBackground;
            const int glyph = font.glyphFor(cell.glyph);
            const bool cursorHere = !term.ended() && term.cursorVisible() &&
                                    term.cursorRow() == row && term.cursorColumn() == column;
            const int cursorFrom =
                term.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK ? 0 : font.height() - 2;
            const int left = (column - 1) * kCellWidth;
            const int top = (row - 1) * font.height();
            for (int y = 0; y < font.height(); ++y) {
                for (int x = 0; x < kCellWidth; ++x) {
                    // The font has only columns 0 to 7. Column 8 repeats column 7 for line-drawing
                    // glyphs, and -1 keeps it blank for the others without asking the font.
                    const int fontX = x < 8 ? x : (continuesRight(glyph) ? 7 : -1);
                    bool lit = fontX >= 0 && font.pixel(glyph, fontX, y);
                    if (cursorHere && y >= cursorFrom) lit = true;
                    put(left + x, top + y, lit ? foreground : background);
                }
            }
        }
    }
    return picture;
}

void writePng(const Picture& picture, const std::filesystem::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // With no error handlers given, libpng reports an error by jumping back to this setjmp, so a
    // failure in the calls below also ends in this cleanup. The null test comes first because
    // png_jmpbuf needs a valid png.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        throw std::runtime_error("cannot write " + file.string());
    }
    png_init_io(png, out);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only here, so a full disk can show up as late as this.
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace morvane::screenshots

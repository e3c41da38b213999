// The text screen driven by any sequence of its operations, drawn by the presenter at any points
// on a terminal that may shrink and grow meanwhile. A refused operation (error 5) changes nothing.
// After the last frame on an 80 x 25 terminal, libvterm must show every cell of the grid with its
// glyph and colours, and the cursor where the grid has it, visible when the grid's is.
//
// Input: [colour mode], then operations of four bytes: [operation][a][b][c]; texts take their
// bytes from the input after the operation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors/program_end.hpp"
#include "screen/code_page_437.hpp"
#include "screen/terminal_colours.hpp"
#include "screen/terminal_presenter.hpp"
#include "screen/text_screen.hpp"
#include "support/virtual_terminal.hpp"

namespace {

using morvane::ColourMode;
using morvane::TextScreen;
using morvane::testing::VirtualTerminal;

void require(bool holds) {
    if (!holds) std::abort();
}

struct Snapshot {
    int row, column, foreground, background;
    std::uint8_t attribute;
    bool keyLine;
    explicit Snapshot(const TextScreen& s)
        : row(s.cursorRow()),
          column(s.cursorColumn()),
          foreground(s.foreground()),
          background(s.background()),
          attribute(s.attribute()),
          keyLine(s.keyLineShown()) {}
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Runs an operation that may be refused with error 5; a refused one leaves everything as it was.
template <typename Operation>
void refusable(TextScreen& screen, Operation operation) {
    const Snapshot before(screen);
    try {
        operation();
    } catch (const morvane::ProgramEnd& end) {
        require(end.way() == morvane::ProgramEnd::Way::Error && end.code() == 5);
        require(Snapshot(screen) == before);
    }
}

std::string glyphFor(std::uint8_t byte) {
    if (byte == 0 || byte == 32 || byte == 255) return " ";
    std::string text;
    morvane::cp437::appendUtf8(text, morvane::cp437::toUnicode(byte));
    return text;
}

void requireShown(const TextScreen& screen, const VirtualTerminal& terminal, ColourMode mode) {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
            const morvane::Cell cell = screen.cell(row, column);
            require(terminal.glyph(row, column) == glyphFor(cell.glyph));
            const int background = (cell.attribute >> 4) & 7;
            if (mode == ColourMode::TrueColour) {
                require(terminal.backgroundRgb(row, column) == morvane::pcColour(background));
            } else {
                require(terminal.backgroundIndex(row, column) ==
                        morvane::ansiColourFor(background));
            }
            if (cell.glyph == 32 || cell.glyph == 0 || cell.glyph == 255) continue;
            const int foreground = cell.attribute & 15;
            if (mode == ColourMode::TrueColour) {
                require(terminal.foregroundRgb(row, column) == morvane::pcColour(foreground));
            } else {
                require(terminal.foregroundIndex(row, column) ==
                        morvane::ansiColourFor(foreground) + (foreground & 8));
            }
            require(terminal.blinking(row, column) == ((cell.attribute & 128) != 0));
        }
    }
    require(terminal.cursorVisible == screen.cursorVisible());
    if (screen.cursorVisible()) {
        require(terminal.cursorRow() == screen.cursorRow());
        require(terminal.cursorColumn() == std::min(screen.cursorColumn(), TextScreen::kColumns));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const ColourMode mode = (data[0] & 1) ? ColourMode::TrueColour : ColourMode::Standard16;
    TextScreen screen;
    VirtualTerminal terminal;
    morvane::TerminalPresenter presenter(screen, &terminal, {mode, {}});

    std::size_t at = 1;
    while (at + 4 <= size) {
        const std::uint8_t operation = data[at];
        const std::uint8_t a = data[at + 1], b = data[at + 2], c = data[at + 3];
        at += 4;
        // A text of up to c bytes from what follows.
        const auto text = [&] {
            const std::size_t length = std::min<std::size_t>(c, size - at);
            const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
            at += length;
            return bytes;
        };
        switch (operation % 16) {
            case 0: screen.clearScreen(); break;
            case 1: refusable(screen, [&] { screen.setColours(a % 40 - 4, b % 20 - 2); }); break;
            case 2: refusable(screen, [&] { screen.moveCursor(a % 28 - 1, b % 84 - 1); }); break;
            case 3: screen.printItem(text()); break;
            case 4: screen.printInteger(static_cast<std::int16_t>(a << 8 | b)); break;
            case 5: screen.endLine(); break;
            case 6: screen.tabTo(static_cast<std::int8_t>(a)); break;
            case 7: screen.putText(text()); break;
            case 8: screen.putChar(a); break;
            case 9: screen.setKeyLine(a & 1); break;
            case 10:
                screen.showCursor((a & 1) ? morvane::CursorShape::HalfBlock
                                          : morvane::CursorShape::Underline);
                break;
            case 11: screen.hideCursor(); break;
            case 12:
            case 13: presenter.frame(); break;
            case 14: terminal.resize(1 + a % 40, 1 + b % 100); break;
            case 15: terminal.requestRedraw(); break;
        }
    }
    if (terminal.size() != morvane::TerminalSize{}) terminal.resize(25, 80);
    presenter.frame();
    requireShown(screen, terminal, mode);
    return 0;
}

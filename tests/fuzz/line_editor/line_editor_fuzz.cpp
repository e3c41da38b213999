// The line editor driven by any keys, typed ahead or one by one, from any cell of the screen.
// Once the keys are used up the user presses End and Enter; then the cells from the line's start
// must show the line it returns, everything before the start must be as it was, and everything
// after it blank or as it was: no stale character left behind. While it waits the cursor is
// visible on the screen in the shape of the mode.
//
// The program's prompts all stand in the text window, so the line starts on rows 1-24 (see
// LineEditor::edit for row 25).
//
// Input: [start row][start column][flags], then keys of two bytes: [how][code or scan code].
// "how" bit 0: typed ahead (seen by poll) rather than once the editor waits; bit 1: an extended
// key. Enter and Ctrl-C are left out until the end; Ctrl-T may switch the key line on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "errors/program_end.hpp"
#include "input/editor_keys.hpp"
#include "input/keyboard.hpp"
#include "input/line_editor.hpp"
#include "screen/text_screen.hpp"
#include "sound/tunes.hpp"

namespace {

using morvane::Key;
using morvane::KeyEvent;
using morvane::TextScreen;

void require(bool holds) {
    if (!holds) std::abort();
}

// Drawn on every cell before editing starts, and never typed.
constexpr std::uint8_t kUntouched = 177;

struct QuietTunes : morvane::Tunes {
    void play(std::string_view) override {}
    bool sequencerRunning() const override { return false; }
    void waitUntilStopped() override {}
};

struct FuzzKeyboard : morvane::Keyboard {
    struct Typed {
        Key key;
        bool ahead;
    };
    std::deque<Typed> keys;
    const TextScreen* screen = nullptr;
    const morvane::LineEditor* editor = nullptr;

    KeyEvent poll() override {
        if (keys.empty() || !keys.front().ahead) return {};
        return take();
    }
    KeyEvent wait() override {
        require(screen->cursorVisible());
        require(screen->cursorShape() == (editor->insertMode() ? morvane::CursorShape::HalfBlock
                                                               : morvane::CursorShape::Underline));
        require(screen->cursorRow() >= 1 && screen->cursorRow() <= TextScreen::kRows);
        require(screen->cursorColumn() >= 1 && screen->cursorColumn() <= TextScreen::kColumns);
        return take();
    }
    void discardTyped() override { keys.clear(); }

    KeyEvent take() {
        if (keys.empty()) return {KeyEvent::Kind::Key, Key{13, 0}};
        const Key key = keys.front().key;
        keys.pop_front();
        return {KeyEvent::Kind::Key, key};
    }
};

int linear(int row, int column) { return (row - 1) * TextScreen::kColumns + column - 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int startRow = 1 + data[0] % TextScreen::kWindowRows;
    const int startColumn = 1 + data[1] % (TextScreen::kColumns + 1);  // 81: a wrap pending
    const bool keyLineFirst = (data[2] & 1) != 0;

    TextScreen screen;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        screen.moveCursor(row, 1);
        screen.putText(std::string(TextScreen::kColumns, static_cast<char>(kUntouched)));
    }
    if (keyLineFirst) screen.setKeyLine(true);
    if (startColumn > TextScreen::kColumns) {
        screen.moveCursor(startRow, TextScreen::kColumns);
        screen.putChar(kUntouched);
    } else {
        screen.moveCursor(startRow, startColumn);
    }

    FuzzKeyboard keyboard;
    for (std::size_t at = 3; at + 1 < size; at += 2) {
        const bool ahead = (data[at] & 1) != 0;
        Key key = (data[at] & 2) != 0 ? Key{0, data[at + 1]} : Key{data[at + 1], 0};
        if (key.code == kUntouched) key.code = 'x';
        const morvane::EditAction action = morvane::editActionFor(key);
        if (action == morvane::EditAction::Enter || action == morvane::EditAction::Break) continue;
        keyboard.keys.push_back({key, ahead});
    }
    keyboard.keys.push_back({Key{0, morvane::scan::kEnd}, false});
    keyboard.keys.push_back({Key{13, 0}, false});

    QuietTunes tunes;
    morvane::LineEditor editor(screen, keyboard, tunes);
    keyboard.screen = &screen;
    keyboard.editor = &editor;
    std::string line;
    try {
        line = editor.edit();
    } catch (const morvane::ProgramEnd&) {
        std::abort();
    }
    require(line.size() <= morvane::LineEditor::kMaxLength);

    // After End the cursor stands just past the line's last character.
    const int end = linear(screen.cursorRow(), screen.cursorColumn());
    const int start = end - static_cast<int>(line.size());
    const int windowEnd = linear(TextScreen::kWindowRows, TextScreen::kColumns) + 1;
    for (int at = 0; at < windowEnd; ++at) {
        const morvane::Cell& cell =
            screen.cell(1 + at / TextScreen::kColumns, 1 + at % TextScreen::kColumns);
        if (at < start) {
            require(cell.glyph == kUntouched);
        } else if (at < end) {
            require(cell.glyph ==
                    static_cast<std::uint8_t>(line[static_cast<std::size_t>(at - start)]));
        } else {
            require(cell.glyph == kUntouched || cell.glyph == ' ');
        }
    }
    return 0;
}

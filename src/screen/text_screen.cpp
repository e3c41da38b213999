/*
 * Keeps the character grid, cursor and colours in memory and tells an observer when something has
 * changed. The drawing and cursor operations work through private steps that set row bits and a
 * pending flag, then call notify, which reports only if the flag is set; the row bits wait for
 * takeChangedRows. Text is stored as one block or byte by byte, where control bytes act instead of
 * being drawn. Drawing hides a visible cursor, so showCursor has to come after it.
 */
#include "screen/text_screen.hpp"

#include <algorithm>
#include <string>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"

namespace morvane {

namespace {

constexpr std::uint8_t kBlank = 32;
constexpr int kKeyLineKeys = 10;
constexpr int kKeyLinePlace = 8;  // cells of row 25 given to each function key

// The cast keeps glyphs from 128 up from comparing as negative where char is signed. Some bytes
// below 32 are drawn by writeByte all the same; they merely take the slower path.
bool drawnAsIs(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<std::uint8_t>(c) < kBlank; });
}

// A blank stands in for the sign of a non-negative number, and another blank follows the digits: 5
// takes three cells, and so does -5.
std::string integerText(std::int16_t value) {
    const int wide = value;
    std::string text(1, wide < 0 ? '-' : ' ');
    text += std::to_string(wide < 0 ? -wide : wide);
    text += ' ';
    return text;
}

}  // namespace

TextScreen::TextScreen() = default;

void TextScreen::clearScreen() {
    clearGrid();
    notify();
}

void TextScreen::setColours(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        raiseError(error::kIllegalFunctionCall);
    }
    foreground_ = foreground;
    background_ = background;
    // Bits 0-3 hold the foreground, bits 4-6 the background, and bit 7 is set for foregrounds from
    // 16 up: foreground 30 on background 9 gives 14 + 16 + 128 = 158.
    attribute_ = static_cast<std::uint8_t>((foreground & 15) + 16 * (background & 7) +
                                           (foreground >= 16 ? 128 : 0));
}

void TextScreen::moveCursor(int row, int column) {
    // Row 25 can be reached only while the key line is hidden.
    const int lastRow = keyLineShown_ ? kWindowRows : kRows;
    if (row < 1 || row > lastRow || column < 1 || column > kColumns) {
        raiseError(error::kIllegalFunctionCall);
    }
    placeCursor(row, column);
    hideVisibleCursor();
    notify();
}

void TextScreen::printItem(std::string_view text) {
    fitItem(text.size());
    writeText(text);
    notify();
}

void TextScreen::printInteger(std::int16_t value) {
    const std::string text = integerText(value);
    fitItem(text.size());
    writeText(text);
    notify();
}

void TextScreen::endLine() {
    lineEnd();
    notify();
}

void TextScreen::tabTo(int n) {
    // Targets past 80 wrap round and those below 1 count as 1: 95 gives 94 % 80 + 1 = 15. A cursor
    // already beyond the target goes to the next line first.
    const int target = (std::max(n, 1) - 1) % kColumns + 1;
    if (column_ > target) lineEnd();
    while (column_ < target) drawByte(kBlank);
    notify();
}

void TextScreen::putText(std::string_view text) {
    writeText(text);
    notify();
}

void TextScreen::putChar(std::uint8_t byte) {
    writeByte(byte);
    notify();
}

void TextScreen::setKeyLine(bool shown) {
    if (shown == keyLineShown_) return;
    keyLineShown_ = shown;
    drawRow25();
    notify();
}

void TextScreen::showCursor(CursorShape shape) {
    if (!cursorVisible_ || cursorShape_ != shape) {
        cursorVisible_ = true;
        cursorShape_ = shape;
        changePending_ = true;
    }
    notify();
}

void TextScreen::hideCursor() {
    hideVisibleCursor();
    notify();
}

void TextScreen::endScreen() {
    // Cleared before the redraw, so that drawRow25 leaves the row blank.
    keyLineShown_ = false;
    drawRow25();
    cursorVisible_ = true;
    cursorShape_ = CursorShape::AsAtStart;
    changePending_ = true;
    notify();
}

std::uint32_t TextScreen::takeChangedRows() {
    const std::uint32_t rows = changedRows_;
    changedRows_ = 0;
    return rows;
}

void TextScreen::writeText(std::string_view text) {
    // Most of the program's text is a short run on one row: store it in one go.
    if (column_ - 1 + static_cast<long>(text.size()) <= kColumns && drawnAsIs(text)) {
        writeBlock(text);
        return;
    }
    for (char c : text) writeByte(static_cast<std::uint8_t>(c));
}

// Indexes the row without checking, so the caller must know that the text fits. Filling the row
// exactly leaves the cursor at column 81, and the wrap waits for the next drawn byte.
void TextScreen::writeBlock(std::string_view text) {
    if (text.empty()) return;
    Row& cells = cells_[row_ - 1];
    for (std::size_t i = 0; i < text.size(); ++i) {
        cells[column_ - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), attribute_};
    }
    markChanged(row_);
    placeCursor(row_, column_ + static_cast<int>(text.size()));
    hideVisibleCursor();
}

void TextScreen::writeByte(std::uint8_t byte) {
    switch (byte) {
        // Each of the two is a whole line end, so 13 followed by 10 ends two lines.
        case 10:
        case 13: lineEnd(); break;
        case 7:
        case 9:
        case 11:
        case 12:
        case 28:
        case 29:
        case 30:
        case 31: controlByte(byte); break;
        default: drawByte(byte); break;
    }
}

void TextScreen::drawByte(std::uint8_t byte) {
    if (column_ > kColumns) lineEnd();
    cells_[row_ - 1][column_ - 1] = Cell{byte, attribute_};
    markChanged(row_);
    placeCursor(row_, column_ + 1);
    hideVisibleCursor();
}

void TextScreen::controlByte(std::uint8_t byte) {
    switch (byte) {
        case 7:
            // Whatever the text drew before the bell is shown before it sounds.
            notify();
            if (observer_ != nullptr) observer_->bell();
            break;
        // Draws at least one blank and stops at columns 9, 17 and so on up to 81. From column 81
        // the first blank wraps, and the tab ends at column 9 of the next line.
        case 9: do { drawByte(kBlank);
            } while ((column_ - 1) % 8 != 0);
            break;
        case 11:
            placeCursor(1, 1);
            hideVisibleCursor();
            break;
        case 12: clearGrid(); break;
        case 28:
            // Column 81 is still the end of the row, so it moves on like column 80.
            if (column_ < kColumns) {
                placeCursor(row_, column_ + 1);
            } else if (row_ < kWindowRows) {
                placeCursor(row_ + 1, 1);
            }
            break;
        case 29:
            if (column_ > 1) {
                placeCursor(row_, column_ - 1);
            } else if (row_ >= 2 && row_ <= kWindowRows) {
                placeCursor(row_ - 1, kColumns);
            }
            break;
        case 30:
            if (row_ >= 2 && row_ <= kWindowRows) placeCursor(row_ - 1, column_);
            break;
        case 31:
            if (row_ < kWindowRows) placeCursor(row_ + 1, column_);
            break;
        default: break;
    }
    // The bell leaves a visible cursor alone; the cursor moves hide it even when an edge kept it
    // in place.
    if (byte != 7) hideVisibleCursor();
}

void TextScreen::lineEnd() {
    if (row_ < kWindowRows) {
        placeCursor(row_ + 1, 1);
    } else {
        // Row 25 counts as row 24 here: the window scrolls and row 25 is left as it is.
        std::move(cells_.begin() + 1, cells_.begin() + kWindowRows, cells_.begin());
        paintRow(kWindowRows);
        for (int row = 1; row < kWindowRows; ++row) markChanged(row);
        placeCursor(kWindowRows, 1);
    }
    hideVisibleCursor();
}

// An item too long for the rest of the row starts on the next one, except at column 1, where
// moving would gain nothing. At column 78 three cells are left, so four characters move on.
void TextScreen::fitItem(std::size_t length) {
    const auto left = static_cast<std::size_t>(kColumns + 1 - column_);
    if (length > left && column_ != 1) lineEnd();
}

void TextScreen::clearGrid() {
    for (int row = 1; row <= kWindowRows; ++row) paintRow(row);
    drawRow25();
    placeCursor(1, 1);
    hideVisibleCursor();
}

void TextScreen::paintRow(int row) {
    cells_[row - 1].fill(Cell{kBlank, attribute_});
    markChanged(row);
}

void TextScreen::drawRow25() {
    paintRow(kRows);
    if (!keyLineShown_) return;
    Row& cells = cells_[kRows - 1];
    for (int key = 1; key <= kKeyLineKeys; ++key) {
        const std::string number = std::to_string(key);
        // Key 10 gets index 72, which is column 73. Only the glyphs are set below, which keeps the
        // attribute paintRow gave.
        const int place = (key - 1) * kKeyLinePlace;
        for (std::size_t i = 0; i < number.size(); ++i) {
            cells[place + i].glyph = static_cast<std::uint8_t>(number[i]);
        }
    }
}

void TextScreen::placeCursor(int row, int column) {
    if (row != row_ || column != column_) changePending_ = true;
    row_ = row;
    column_ = column;
}

void TextScreen::hideVisibleCursor() {
    if (cursorVisible_) changePending_ = true;
    cursorVisible_ = false;
}

void TextScreen::markChanged(int row) {
    changedRows_ |= std::uint32_t{1} << (row - 1);
    changePending_ = true;
}

void TextScreen::notify() {
    if (!changePending_) return;
    // Cleared before the call, so an operation made from within screenChanged reports only its own
    // change.
    changePending_ = false;
    if (observer_ != nullptr) observer_->screenChanged();
}

}  // namespace morvane

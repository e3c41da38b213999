#pragma once
// The 25 x 80 grid of code-page-437 cells that everything the program shows is drawn on. A plain
// class with no terminal I/O: the terminal presenter watches it through ScreenObserver and draws
// the rows it reports as changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane {

struct Cell {
    std::uint8_t glyph = 32;
    std::uint8_t attribute = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t {
    Underline,  // a thin line at the bottom of the cell: overwrite mode
    HalfBlock,  // the lower half of the cell: insert mode
    AsAtStart,  // the shape the user's terminal had before the program started
};

class ScreenObserver {
public:
    virtual ~ScreenObserver() = default;
    // Cells, the cursor or the cursor's visibility changed; TextScreen::takeChangedRows tells which
    // rows.
    virtual void screenChanged() = 0;
    // Byte 7 was written.
    virtual void bell() = 0;
};

class TextScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr int kWindowRows = 24;  // rows 1-24 scroll; row 25 is the key line's row

    TextScreen();

    // Operations of the program, all rows and columns counted from 1.
    void clearScreen();
    void setColours(int foreground, int background);  // error 5 when out of range
    void moveCursor(int row, int column);             // error 5 when out of range
    void printItem(std::string_view text);
    void printInteger(std::int16_t value);
    void endLine();
    void tabTo(int n);
    void putText(std::string_view text);
    void putChar(std::uint8_t byte);
    void setKeyLine(bool shown);
    void showCursor(CursorShape shape);
    void hideCursor();
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }  // 81: a wrap is pending
    void endScreen();

    // What the presenter and the tests read.
    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    std::uint8_t attribute() const { return attribute_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    bool keyLineShown() const { return keyLineShown_; }
    bool cursorVisible() const { return cursorVisible_; }
    CursorShape cursorShape() const { return cursorShape_; }
    // Bit r-1 is set for each row r changed since the last call; the call clears them.
    std::uint32_t takeChangedRows();
    void setObserver(ScreenObserver* observer) { observer_ = observer; }

private:
    using Row = std::array<Cell, kColumns>;

    // The steps every public operation is made of; they never notify, the public operation does
    // once at its end, so an observer sees one change per operation.
    void writeByte(std::uint8_t byte);
    void writeText(std::string_view text);
    void writeBlock(std::string_view text);
    void drawByte(std::uint8_t byte);
    void controlByte(std::uint8_t byte);
    void lineEnd();
    void fitItem(std::size_t length);
    void clearGrid();
    void paintRow(int row);
    void drawRow25();
    void placeCursor(int row, int column);
    void hideVisibleCursor();
    void markChanged(int row);
    void notify();

    std::array<Row, kRows> cells_{};
    int row_ = 1;
    int column_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    std::uint8_t attribute_ = 7;
    bool keyLineShown_ = false;
    bool cursorVisible_ = false;
    CursorShape cursorShape_ = CursorShape::Underline;
    std::uint32_t changedRows_ = 0;
    ScreenObserver* observer_ = nullptr;
    bool changePending_ = false;  // something changed that the observer has not been told
};

}  // namespace morvane

/*
 * Stands in for the terminal end of a TerminalLink: send() logs each write with its time, then
 * feeds the bytes to the emulator, whose cells and cursor position the getters read back. Bells,
 * scrolled lines and cursor visibility and shape arrive instead through callbacks that libvterm
 * runs during feed(), which update public fields. A test sets failingSends to make writes fail,
 * and resize() or requestRedraw() raises the flag that takeRedrawRequest() hands over once.
 */
#pragma once
// A terminal for presenter tests: everything sent to it goes into a libvterm screen whose cells,
// colours, cursor and bell the test reads back, rows and columns counted from 1.

#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "screen/code_page_437.hpp"
#include "screen/terminal_colours.hpp"
#include "screen/terminal_link.hpp"

namespace morvane::testing {

class VirtualTerminal : public TerminalLink {
public:
    explicit VirtualTerminal(int rows = 25, int columns = 80)
        : size_{rows, columns}, vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &VirtualTerminal::onProperty;
        callbacks_.bell = &VirtualTerminal::onBell;
        callbacks_.sb_pushline = &VirtualTerminal::onScroll;
        // libvterm keeps both pointers rather than copying the table, so callbacks_ is a member
        // and the object must stay at one address.
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        // Resetting after the callbacks are registered lets the initial cursor properties reach
        // onProperty.
        vterm_screen_reset(screen_, 1);
    }
    ~VirtualTerminal() override { vterm_free(vt_); }
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    // TerminalLink
    bool send(std::string_view bytes) override {
        // Logged before the failure check, so writes and allBytes() hold the full bytes of a
        // failed send, even those that never reached the screen.
        writes.emplace_back(bytes);
        sendTimes.push_back(std::chrono::steady_clock::now());
        if (failingSends > 0) {
            --failingSends;
            // With a limit of 3, a 10-byte write puts 3 bytes on the screen and a 2-byte write
            // puts both there; either way the send reports failure. A cut inside an escape
            // sequence leaves the parser waiting for its remainder.
            feed(bytes.substr(0, std::min(bytes.size(), bytesTakenByAFailingSend)));
            return false;
        }
        feed(bytes);
        return true;
    }
    TerminalSize size() const override { return size_; }
    bool takeRedrawRequest() override {
        const bool wanted = redrawWanted_;
        // Reading clears the request, so two resizes before one call count as a single redraw.
        redrawWanted_ = false;
        return wanted;
    }
    int startCursorStyle() const override { return userStyle; }
    void restore() override {
        ++restores;
        // Resets the attributes and shows the cursor, through feed() so that it stays out of
        // writes.
        feed("\x1b[0m\x1b[?25h");
    }

    // What another program would write to the terminal, not counted as the presenter's.
    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) {
        vterm_set_size(vt_, rows, columns);
        size_ = {rows, columns};
        redrawWanted_ = true;
    }
    void requestRedraw() { redrawWanted_ = true; }

    // The character shown in a cell as UTF-8; a cell never written shows as a blank.
    std::string glyph(int row, int column) const {
        const VTermScreenCell c = cell(row, column);
        std::string text;
        // The array ends at the first zero unless it is full; a base character may be followed by
        // combining ones.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
            cp437::appendUtf8(text, c.chars[i]);
        return text.empty() ? " " : text;
    }
    std::string rowText(int row) const {
        std::string text;
        // Glyphs can take several UTF-8 bytes, so a byte offset in the result is not a column
        // number.
        for (int column = 1; column <= size_.columns; ++column) text += glyph(row, column);
        return text;
    }
    Rgb foregroundRgb(int row, int column) const { return rgb(cell(row, column).fg); }
    Rgb backgroundRgb(int row, int column) const { return rgb(cell(row, column).bg); }
    // The palette index a cell's colour was set by (SGR 30-37, 90-97, 40-47), or -1.
    int foregroundIndex(int row, int column) const { return index(cell(row, column).fg); }
    int backgroundIndex(int row, int column) const { return index(cell(row, column).bg); }
    bool blinking(int row, int column) const { return cell(row, column).attrs.blink != 0; }

    int cursorRow() const { return cursor().row + 1; }
    int cursorColumn() const { return cursor().col + 1; }

    std::string allBytes() const {
        std::string all;
        for (const auto& w : writes) all += w;
        return all;
    }

    std::vector<std::string> writes;
    std::vector<std::chrono::steady_clock::time_point> sendTimes;
    int restores = 0;
    // The next sends that fail, each after the terminal has taken this many of their bytes.
    int failingSends = 0;
    std::size_t bytesTakenByAFailingSend = 0;
    int bells = 0;
    int scrolledOff = 0;  // lines pushed off the top: the terminal scrolled
    bool cursorVisible = true;
    int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    int userStyle = -1;

private:
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        // libvterm counts from 0: cell (1, 1) here is position {0, 0} there.
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    // Taken by value because the conversion overwrites the colour in place, turning an indexed or
    // default one into RGB.
    Rgb rgb(VTermColor colour) const {
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
    }
    static int index(const VTermColor& colour) {
        // Defaults are tested first because that flag is separate from the indexed or RGB type.
        // SGR 31 gives 1 and SGR 91 gives 9, while a default or direct RGB colour gives -1.
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
        return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
    }
    static int onProperty(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VirtualTerminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
        // Returning 1 accepts the change; libvterm does not store a property whose callback
        // returns 0.
        return 1;
    }
    static int onBell(void* user) {
        ++static_cast<VirtualTerminal*>(user)->bells;
        return 1;
    }
    // Called once for each line leaving the top; only the count is kept, not the cells.
    static int onScroll(int, const VTermScreenCell*, void* user) {
        ++static_cast<VirtualTerminal*>(user)->scrolledOff;
        return 1;
    }

    TerminalSize size_;
    VTerm* vt_;
    // Belongs to vt_ and is freed along with it, so the destructor releases only vt_.
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool redrawWanted_ = false;
};

}  // namespace morvane::testing

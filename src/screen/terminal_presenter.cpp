#include "screen/terminal_presenter.hpp"

#include <algorithm>

#include "screen/code_page_437.hpp"
#include "screen/terminal_colours.hpp"
#include "screen/terminal_sequences.hpp"

namespace morvane {

namespace {

constexpr std::string_view kEnlargeRequest = "Please enlarge the window to 80 x 25";

bool isBlank(std::uint8_t glyph) { return glyph == 0 || glyph == 32 || glyph == 255; }

Cell shownForm(Cell cell) {
    if (isBlank(cell.glyph)) cell.glyph = 32;
    return cell;
}

}  // namespace

TerminalPresenter::TerminalPresenter(TextScreen& screen, TerminalLink* link, TerminalTraits traits)
    : screen_(screen), link_(link), traits_(traits) {
    if (link_) size_ = link_->size();
    screen_.setObserver(this);
}

TerminalPresenter::~TerminalPresenter() { screen_.setObserver(nullptr); }

void TerminalPresenter::frame() { sendFrame(false); }

void TerminalPresenter::busyFrame() {
    if (!link_ || handedOver_) return;
    std::lock_guard lock(sending_);
    if (Clock::now() - lastFrame_ >= kBusyFrameInterval) {
        forgetHeldFrame();
        frame_.clear();
        makeFrame(frame_, false);
        send(frame_);
        return;
    }
    // Too soon: the frame is made now, while the grid holds what it should show, from what the
    // terminal shows (a frame still held is made again with everything since), and sent later.
    const bool wasHolding = holding_;
    const Clock::time_point wasDue = heldDue_;
    forgetHeldFrame();
    takeRedrawRequest();  // a fact about the terminal, not about the held frame
    beforeHeld_ = belief_;
    held_.clear();
    makeFrame(held_, false);
    if (held_.empty()) return;
    holding_ = true;
    heldDue_ = lastFrame_ + kBusyFrameInterval;
    // The sender sleeps until the due time of the frame it holds and then sends whatever is held
    // by then: it is woken only when there is a new due time, not for every block of the split.
    if (!wasHolding || heldDue_ != wasDue) heldChanged_.notify_all();
}

void TerminalPresenter::forgetHeldFrame() {
    if (!holding_) return;
    belief_ = beforeHeld_;
    holding_ = false;
}

std::optional<std::chrono::steady_clock::time_point> TerminalPresenter::heldFrameDue() {
    std::lock_guard lock(sending_);
    if (!holding_) return std::nullopt;
    return heldDue_;
}

void TerminalPresenter::sendHeldFrame() {
    std::lock_guard lock(sending_);
    if (!holding_) return;
    holding_ = false;
    send(held_);
}

void TerminalPresenter::sendHeldFrames(std::stop_token stop) {
    std::unique_lock lock(sending_);
    while (!stop.stop_requested()) {
        if (!heldChanged_.wait(lock, stop, [this] { return holding_; })) return;
        const Clock::time_point due = heldDue_;
        // Woken early by a newer held frame or a frame of the program's own: look again.
        if (heldChanged_.wait_until(lock, stop, due,
                                    [this, due] { return !holding_ || heldDue_ != due; }))
            continue;
        if (stop.stop_requested()) return;
        holding_ = false;
        send(held_);
    }
}

void TerminalPresenter::handOver() {
    if (!link_ || handedOver_) return;
    sendLastFrame(true);
    handedOver_ = true;
    if (belief_.atRow < 1 || belief_.atColumn < 1) return;  // no grid shown: nothing to follow
    othersRow_ = belief_.atRow;
    othersColumn_ = belief_.atColumn;
    if (gridRowsShown() == TextScreen::kRows) keyLine_ = {TextScreen::kRows, 0};
    if (tooSmall()) request_ = {requestRow(), 0};
}

void TerminalPresenter::finish() {
    if (!link_) return;
    if (!handedOver_) {
        sendLastFrame(false);
        if (tooSmall()) request_ = {requestRow(), 0};
    }
    handedOver_ = true;
    clearLeftovers();
    link_->restore();
}

// Reports are plain ASCII with CR LF line ends; a line feed on the bottom row scrolls the
// terminal, and every row drawn before moves up with it.
void TerminalPresenter::othersWrote(std::uint8_t byte) {
    if (othersRow_ < 1) return;
    if (byte == '\r') {
        othersColumn_ = 1;
        othersWrapPending_ = false;
        return;
    }
    if (byte == '\n') {
        followLineFeed();
        return;
    }
    if (byte < 32 || byte == 127 || (byte & 0xC0) == 0x80) return;  // moves nothing
    if (othersWrapPending_) {
        othersColumn_ = 1;
        othersWrapPending_ = false;
        followLineFeed();
    }
    for (Leftover* row : {&keyLine_, &request_}) {
        if (row->row == othersRow_) row->coveredTo = std::max(row->coveredTo, othersColumn_);
    }
    if (othersColumn_ >= size_.columns) {
        othersWrapPending_ = true;
    } else {
        ++othersColumn_;
    }
}

void TerminalPresenter::followLineFeed() {
    if (othersRow_ < size_.rows) {
        ++othersRow_;
        return;
    }
    for (Leftover* row : {&keyLine_, &request_}) {
        if (row->row > 0) --row->row;  // 0: scrolled off the top, nothing left to clear
    }
}

void TerminalPresenter::clearLeftovers() {
    const int columns = gridColumnsShown();
    const auto& lastRow = belief_.shown[TextScreen::kRows - 1];
    // A row that was blank already is painted again all the same when the screen's end blanked it
    // in other colours: the terminal shows the row as the grid has it, colours and all.
    bool keyLineChanged = false;
    for (int column = keyLine_.coveredTo + 1; column <= columns; ++column) {
        const auto at = static_cast<std::size_t>(column - 1);
        keyLineChanged |= !(shownForm(screen_.cell(TextScreen::kRows, column)) == lastRow[at]);
    }
    const bool clearKeyLine = keyLine_.row > 0 && keyLineChanged;
    const bool clearRequest = request_.row > 0 && request_.coveredTo < size_.columns;
    if (!clearKeyLine && !clearRequest) return;

    std::string out(sequences::kSaveCursor);
    belief_.atRow = belief_.atColumn = -1;
    belief_.penForeground = belief_.penBackground = belief_.penBlink = -1;
    if (clearKeyLine) {
        for (int column = keyLine_.coveredTo + 1; column <= columns; ++column) {
            const Cell wanted = shownForm(screen_.cell(TextScreen::kRows, column));
            moveTo(out, keyLine_.row, column);
            setPen(out, wanted.attribute, wanted.glyph == 32);
            cp437::appendUtf8(out, wanted.glyph == 32 ? U' ' : cp437::toUnicode(wanted.glyph));
            // As in drawRow: only an ASCII glyph is sure to take one column.
            if (wanted.glyph >= 32 && wanted.glyph < 127 && column < size_.columns) {
                belief_.atColumn = column + 1;
            } else {
                belief_.atRow = belief_.atColumn = -1;
            }
        }
    }
    if (clearRequest) {
        sequences::appendMove(out, request_.row, request_.coveredTo + 1);
        out += sequences::kResetColours;
        out += sequences::kEraseToRowEnd;
    }
    out += sequences::kResetColours;
    out += sequences::kRestoreCursor;
    link_->send(out);
    keyLine_ = request_ = {};
}

bool TerminalPresenter::sendFrame(bool handingOver) {
    if (!link_ || handedOver_) return true;
    std::lock_guard lock(sending_);
    // A held frame is made again, with everything up to now; the sender, waking at its due
    // time, finds nothing held.
    forgetHeldFrame();
    frame_.clear();
    makeFrame(frame_, handingOver);
    return send(frame_);
}

// No frame follows the last one to draw everything anew: one that did not go out whole goes
// again, in full, once; a terminal that keeps failing is left alone.
void TerminalPresenter::sendLastFrame(bool handingOver) {
    if (!sendFrame(handingOver)) sendFrame(handingOver);
}

// Called with sending_ held, from either thread.
bool TerminalPresenter::send(const std::string& frame) {
    const bool whole = frame.empty() || link_->send(frame);
    lastFrame_ = Clock::now();
    if (whole) return true;
    // A frame the terminal did not take whole leaves it showing some unknown part of it; the
    // next frame draws everything, as the differences from a picture it never got would not do.
    forgetShown();
    belief_.shapeKnown = false;
    return false;
}

void TerminalPresenter::forgetShown() {
    belief_.shownValid = false;
    belief_.cursorShown = true;
    belief_.atRow = belief_.atColumn = -1;
    belief_.penForeground = belief_.penBackground = belief_.penBlink = -1;
}

void TerminalPresenter::takeRedrawRequest() {
    if (!link_->takeRedrawRequest()) return;
    // Resized, or given back to the shell and taken again: the terminal shows nothing we know.
    forgetShown();
    belief_.shapeShown = CursorShape::AsAtStart;
}

void TerminalPresenter::makeFrame(std::string& out, bool handingOver) {
    takeRedrawRequest();
    size_ = link_->size();
    compose(out);
    if (handingOver) {
        // The report that follows is plain text in the terminal's own colours, from the cursor.
        out += sequences::kResetColours;
        belief_.penForeground = belief_.penBackground = belief_.penBlink = -1;
        placeCursor(out, true);
    } else {
        placeCursor(out, false);
    }
    if (belief_.bellPending) {
        out += sequences::kBell;
        belief_.bellPending = false;
    }
}

int TerminalPresenter::gridRowsShown() const {
    if (!tooSmall()) return TextScreen::kRows;
    return std::min(TextScreen::kRows, requestRow() - 1);
}

int TerminalPresenter::gridColumnsShown() const {
    return std::min(TextScreen::kColumns, size_.columns);
}

bool TerminalPresenter::tooSmall() const {
    return size_.rows < TextScreen::kRows || size_.columns < TextScreen::kColumns;
}

int TerminalPresenter::requestRow() const { return std::min(size_.rows, TextScreen::kRows + 1); }

void TerminalPresenter::compose(std::string& out) {
    // Every row is compared with what the terminal shows, not only the rows the screen reports
    // as changed: two thousand cells cost less than trusting that nothing was missed.
    screen_.takeChangedRows();
    const bool everything = !belief_.shownValid;
    cells_.clear();
    if (everything) {
        cells_ += sequences::kResetColours;
        cells_ += sequences::kClearTerminal;
        belief_.penForeground = belief_.penBackground = belief_.penBlink = -1;
        belief_.atRow = 1;
        belief_.atColumn = 1;
    }
    const int rows = gridRowsShown();
    const int columns = gridColumnsShown();
    for (int row = 1; row <= rows; ++row) drawRow(cells_, row, columns, everything);
    if (everything && tooSmall()) drawRequest(cells_);
    belief_.shownValid = true;
    if (cells_.empty()) return;
    if (belief_.cursorShown) {
        out += sequences::kHideCursor;  // no cursor flickering across the screen while drawing
        belief_.cursorShown = false;
    }
    out += cells_;
}

void TerminalPresenter::drawRow(std::string& out, int row, int columns, bool everyCell) {
    auto& shownRow = belief_.shown[static_cast<std::size_t>(row - 1)];
    for (int column = 1; column <= columns; ++column) {
        const Cell wanted = shownForm(screen_.cell(row, column));
        Cell& shown = shownRow[static_cast<std::size_t>(column - 1)];
        if (!everyCell && shown == wanted) continue;
        moveTo(out, row, column);
        setPen(out, wanted.attribute, wanted.glyph == 32);
        cp437::appendUtf8(out, wanted.glyph == 32 ? U' ' : cp437::toUnicode(wanted.glyph));
        shown = wanted;
        // Only an ASCII glyph is sure to take one column (bytes 1-31 and 127 show pictures, not
        // ASCII); after anything else, and after the last column (where the terminal holds a
        // wrap pending), the next cell is placed anew.
        if (wanted.glyph >= 32 && wanted.glyph < 127 && column < size_.columns) {
            belief_.atColumn = column + 1;
        } else {
            belief_.atRow = belief_.atColumn = -1;
        }
    }
}

void TerminalPresenter::drawRequest(std::string& out) {
    const int row = requestRow();
    moveTo(out, row, 1);
    out += sequences::kReverseVideo;  // in the terminal's own colours: not part of the grid
    const std::size_t fits = static_cast<std::size_t>(std::max(0, size_.columns - 1));
    out += kEnlargeRequest.substr(0, std::min(fits, kEnlargeRequest.size()));
    out += sequences::kResetColours;
    belief_.penForeground = belief_.penBackground = belief_.penBlink = -1;
    belief_.atRow = belief_.atColumn = -1;
}

void TerminalPresenter::placeCursor(std::string& out, bool evenIfHidden) {
    const int rows = gridRowsShown();
    const int columns = gridColumnsShown();
    const int row = screen_.cursorRow();
    const int column = std::min(screen_.cursorColumn(), TextScreen::kColumns);  // 81: wrap pending
    const bool inView = row <= rows && column <= columns;
    if (screen_.cursorVisible() && inView) {
        if (!belief_.shapeKnown || belief_.shapeShown != screen_.cursorShape()) {
            belief_.shapeShown = screen_.cursorShape();
            belief_.shapeKnown = true;
            out += sequences::cursorShape(traits_.cursor, belief_.shapeShown,
                                          link_->startCursorStyle());
        }
        moveTo(out, row, column);
        if (!belief_.cursorShown) {
            out += sequences::kShowCursor;
            belief_.cursorShown = true;
        }
        return;
    }
    if (belief_.cursorShown) {
        out += sequences::kHideCursor;
        belief_.cursorShown = false;
    }
    if (evenIfHidden && rows > 0 && columns > 0)
        moveTo(out, std::min(row, rows), std::min(column, columns));
}

void TerminalPresenter::moveTo(std::string& out, int row, int column) {
    if (belief_.atRow == row && belief_.atColumn == column) return;
    sequences::appendMove(out, row, column);
    belief_.atRow = row;
    belief_.atColumn = column;
}

void TerminalPresenter::setPen(std::string& out, std::uint8_t attribute, bool blank) {
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    const int blink = attribute >> 7;
    // A blank shows only its background, so it keeps whatever foreground and blink are in force.
    const bool setForeground = !blank && foreground != belief_.penForeground;
    const bool setBlink = !blank && blink != belief_.penBlink;
    const bool setBackground = background != belief_.penBackground;
    if (!setForeground && !setBlink && !setBackground) return;
    out += "\x1b[";
    bool first = true;
    auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    if (setForeground) {
        separate();
        appendForeground(out, foreground, traits_.colours);
        belief_.penForeground = foreground;
    }
    if (setBackground) {
        separate();
        appendBackground(out, background, traits_.colours);
        belief_.penBackground = background;
    }
    if (setBlink) {
        separate();
        out += blink ? "5" : "25";
        belief_.penBlink = blink;
    }
    out += 'm';
}

}  // namespace morvane

#include "input/line_editor.hpp"

#include <algorithm>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "screen/text_screen.hpp"
#include "sound/tunes.hpp"

namespace morvane {

namespace {

constexpr std::size_t kTabWidth = 8;

}  // namespace

LineEditor::LineEditor(TextScreen& screen, Keyboard& keyboard, Tunes& tunes)
    : screen_(screen), keyboard_(keyboard), tunes_(tunes) {}

// The line starts in the text window (rows 1-24), where every prompt of the program stands. Row
// 25 lies outside it: a line begun there would run on to row 24 as the screen wraps it, and Ctrl-T
// would put the key line over it and refuse the cursor its row (error 5). No prompt is ever
// written there, so the editor does not handle that row.
std::string LineEditor::edit() {
    if (screen_.cursorColumn() > TextScreen::kColumns) screen_.endLine();
    startRow_ = screen_.cursorRow();
    startColumn_ = screen_.cursorColumn();

    for (;;) {
        const KeyEvent event = nextKey();
        if (event.kind == KeyEvent::Kind::EndOfInput) raiseError(error::kInputPastEnd);
        const EditAction action = editActionFor(event.key);
        if (action == EditAction::Type) {
            gatherTyped(event.key.code);
            continue;
        }
        if (perform(action)) return line_;
    }
}

KeyEvent LineEditor::nextKey() {
    if (heldKey_) {
        const KeyEvent event = *heldKey_;
        heldKey_.reset();
        return event;
    }
    return waitForKey();
}

KeyEvent LineEditor::waitForKey() {
    screen_.showCursor(insertMode_ ? CursorShape::HalfBlock : CursorShape::Underline);
    const KeyEvent event = keyboard_.wait();
    screen_.hideCursor();
    return event;
}

// Characters typed ahead go into the line together, so a burst of keys costs one rewrite. Any
// other key, or the end of input, ends the batch and is handled after it.
void LineEditor::gatherTyped(std::uint8_t first) {
    pending_.assign(1, static_cast<char>(first));
    while (pending_.size() < kBatchSize) {
        const KeyEvent event = keyboard_.poll();
        if (event.kind == KeyEvent::Kind::None) break;
        if (event.kind == KeyEvent::Kind::Key && editActionFor(event.key) == EditAction::Type) {
            pending_.push_back(static_cast<char>(event.key.code));
            continue;
        }
        heldKey_ = event;
        break;
    }
    type(pending_);
    pending_.clear();
}

bool LineEditor::perform(EditAction action) {
    const std::size_t length = line_.size();
    switch (action) {
        case EditAction::Type: break;  // handled by gatherTyped
        case EditAction::Enter: break;
        case EditAction::Backspace:
            if (cursor_ > 0) {
                --cursor_;
                deleteAt(cursor_);
            } else if (length > 0) {
                deleteAt(0);
            }
            break;
        case EditAction::Delete:
            if (cursor_ < length) deleteAt(cursor_);
            break;
        case EditAction::Left:
            if (cursor_ > 0) --cursor_;
            break;
        case EditAction::Right:
            if (cursor_ < length) {
                ++cursor_;
            } else {
                type(" ");
            }
            break;
        case EditAction::Home: cursor_ = 0; break;
        case EditAction::End: cursor_ = length; break;
        case EditAction::WordLeft:
            while (cursor_ > 0 && !isWordCharacter(byteAt(cursor_ - 1))) --cursor_;
            while (cursor_ > 0 && isWordCharacter(byteAt(cursor_ - 1))) --cursor_;
            break;
        case EditAction::WordRight:
            while (cursor_ < length && isWordCharacter(byteAt(cursor_))) ++cursor_;
            while (cursor_ < length && !isWordCharacter(byteAt(cursor_))) ++cursor_;
            break;
        case EditAction::EraseToEnd:
            line_.resize(cursor_);
            rewriteFrom(cursor_, length);
            break;
        case EditAction::EraseLine:
            line_.clear();
            cursor_ = 0;
            rewriteFrom(0, length);
            break;
        case EditAction::Tab: type(std::string(kTabWidth - cursor_ % kTabWidth, ' ')); break;
        case EditAction::ToggleInsert: insertMode_ = !insertMode_; break;
        case EditAction::ToggleKeyLine: screen_.setKeyLine(!screen_.keyLineShown()); break;
        case EditAction::Break:
            cursor_ = length;
            placeCursorAt(cursor_);
            reportBreak();
        case EditAction::EndInsertOnly: break;
        case EditAction::Ignore: break;
        case EditAction::Beep: beep(); break;
    }
    if (endsInsertMode(action)) insertMode_ = false;
    placeCursorAt(cursor_);
    return action == EditAction::Enter;
}

// Typed characters replace the ones under the cursor (overwrite mode) or push the rest of the
// line right (insert mode). Characters that would take the line past its limit are refused
// together, with one beep.
void LineEditor::type(const std::string& characters) {
    const std::size_t oldLength = line_.size();
    const std::size_t count = characters.size();
    const std::size_t newLength =
        insertMode_ ? oldLength + count : std::max(oldLength, cursor_ + count);
    if (newLength > kMaxLength) {
        beep();
        placeCursorAt(cursor_);
        return;
    }
    if (insertMode_) {
        line_.insert(cursor_, characters);
    } else {
        line_.replace(cursor_, count, characters);
    }
    const std::size_t first = cursor_;
    cursor_ += count;
    rewriteFrom(first, oldLength);
}

void LineEditor::deleteAt(std::size_t at) {
    const std::size_t oldLength = line_.size();
    line_.erase(at, 1);
    rewriteFrom(at, oldLength);
}

// Writes the line from `first` to its end, blanks the cells a shorter line no longer uses and
// puts the cursor back. Writing past the bottom row scrolls the window, which moves the line's
// start up; the row the screen's cursor ends on tells by how much.
void LineEditor::rewriteFrom(std::size_t first, std::size_t oldLength) {
    const std::size_t end = std::max(line_.size(), oldLength);
    if (first < end) {
        placeCursorAt(first);
        std::string cells = line_.substr(std::min(first, line_.size()));
        cells.append(end - std::max(first, line_.size()), ' ');
        screen_.putText(cells);
        startRow_ -= rowOf(end - 1) - screen_.cursorRow();
    }
    placeCursorAt(cursor_);
}

// The cell of an index lies below the window when the line fills its last row up to the end:
// the window scrolls first so that the cursor has a cell to stand on.
void LineEditor::placeCursorAt(std::size_t index) {
    while (rowOf(index) > TextScreen::kWindowRows && startRow_ <= TextScreen::kWindowRows) {
        screen_.moveCursor(TextScreen::kWindowRows, 1);
        screen_.endLine();
        --startRow_;
    }
    screen_.moveCursor(std::min(rowOf(index), TextScreen::kRows), columnOf(index));
}

std::uint8_t LineEditor::byteAt(std::size_t index) const {
    return static_cast<std::uint8_t>(line_[index]);
}

int LineEditor::rowOf(std::size_t index) const {
    return startRow_ + static_cast<int>((startColumn_ - 1 + index) / TextScreen::kColumns);
}

int LineEditor::columnOf(std::size_t index) const {
    return static_cast<int>((startColumn_ - 1 + index) % TextScreen::kColumns) + 1;
}

// The bell would be lost under a tune still sounding, so it waits for the tone sequencer.
void LineEditor::beep() {
    tunes_.waitUntilStopped();
    screen_.putChar(7);
}

}  // namespace morvane

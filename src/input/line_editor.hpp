#pragma once
// Editing one typed line on the screen: overwrite and insert modes, the cursor keys, a limit of
// 255 characters, keys typed ahead put in by the batch.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "input/editor_keys.hpp"
#include "input/keyboard.hpp"

namespace morvane {

class TextScreen;
class Tunes;

class LineEditor {
public:
    static constexpr std::size_t kMaxLength = 255;
    static constexpr std::size_t kBatchSize = 16;

    LineEditor(TextScreen& screen, Keyboard& keyboard, Tunes& tunes);

    // Edits one line from the screen's cursor until Enter and returns it; the screen's cursor is
    // then on the cell of the cursor index. Ctrl-C ends the program as a user break with the
    // cursor after the line; redirected input that runs out raises error 62.
    std::string edit();

    bool insertMode() const { return insertMode_; }

private:
    KeyEvent nextKey();
    KeyEvent waitForKey();
    void gatherTyped(std::uint8_t first);
    // Returns true on Enter.
    bool perform(EditAction action);

    void type(const std::string& characters);
    void deleteAt(std::size_t at);
    void rewriteFrom(std::size_t first, std::size_t oldLength);
    void placeCursorAt(std::size_t index);
    std::uint8_t byteAt(std::size_t index) const;
    int rowOf(std::size_t index) const;
    int columnOf(std::size_t index) const;
    void beep();

    TextScreen& screen_;
    Keyboard& keyboard_;
    Tunes& tunes_;

    std::string line_;
    std::size_t cursor_ = 0;
    bool insertMode_ = false;
    int startRow_ = 1;
    int startColumn_ = 1;
    std::string pending_;
    std::optional<KeyEvent> heldKey_;  // read while gathering a batch, handled after it
};

}  // namespace morvane

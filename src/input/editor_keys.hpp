#pragma once
// What each key does to the line being typed: the line editor's key table.

#include <cstdint>

#include "input/keyboard.hpp"

namespace morvane {

enum class EditAction : std::uint8_t {
    Type,       // the key's character goes into the line
    Enter,      // the line is the answer
    Backspace,  // delete left of the cursor (under it at the first position)
    Delete,     // delete under the cursor
    Left,
    Right,  // at the end of the line a blank is typed instead
    Home,
    End,
    WordLeft,
    WordRight,
    EraseToEnd,
    EraseLine,
    Tab,  // blanks up to the next multiple of 8
    ToggleInsert,
    ToggleKeyLine,
    Break,          // the user break
    EndInsertOnly,  // nothing happens except that insert mode ends (Ctrl-J)
    Ignore,         // nothing at all
    Beep,           // alert beep, nothing else
};

EditAction editActionFor(Key key);

// Cursor moves, Enter and the erasing keys leave insert mode; typing, Backspace, Del and Tab do
// not.
bool endsInsertMode(EditAction action);

// Letters and digits: what the word-wise cursor keys treat as a word.
inline bool isWordCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace morvane

/*
 * Maps a decoded key to the editing action it triggers. A key goes one of three ways: extended
 * keys are looked up by scan code, character codes from 32 up are typed, and lower codes are
 * looked up as control characters. Nothing here holds state or touches the line; whether insert
 * mode ends is a second, separate question, asked about the resulting action and not about the
 * key.
 */
#include "input/editor_keys.hpp"

namespace morvane {

namespace {

// Character codes 1-31: what each Ctrl-letter (and Esc) does.
EditAction controlAction(std::uint8_t code) {
    switch (code) {
        case 1:
        case 4:
        case 15:
        case 16:
        case 17:
        case 19:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26: return EditAction::Type;           // shown as their glyphs
        case 2: return EditAction::WordLeft;        // Ctrl-B
        case 3: return EditAction::Break;           // Ctrl-C (and Ctrl-Break)
        case 5: return EditAction::EraseToEnd;      // Ctrl-E
        case 6: return EditAction::WordRight;       // Ctrl-F
        case 7: return EditAction::Beep;            // Ctrl-G
        case 8: return EditAction::Backspace;       // Ctrl-H
        case 9: return EditAction::Tab;             // Ctrl-I
        case 10: return EditAction::EndInsertOnly;  // Ctrl-J
        case 11: return EditAction::Home;           // Ctrl-K
        case 12: return EditAction::Beep;           // Ctrl-L
        case 13: return EditAction::Enter;          // Ctrl-M
        case 14: return EditAction::End;            // Ctrl-N
        case 18: return EditAction::ToggleInsert;   // Ctrl-R
        case 20: return EditAction::ToggleKeyLine;  // Ctrl-T
        case 21: return EditAction::EraseLine;      // Ctrl-U
        case 27: return EditAction::EraseLine;      // Esc
        case 28: return EditAction::Right;          // Ctrl-backslash
        case 29: return EditAction::Left;           // Ctrl-]
        case 30: return EditAction::Beep;           // Ctrl-^
        case 31: return EditAction::Beep;           // Ctrl-_
        default: return EditAction::Ignore;
    }
}

// The sum is computed as int, so a range ending near 255 does not wrap. The end is exclusive:
// first 10 with count 3 accepts 10, 11 and 12.
bool inRange(std::uint8_t value, std::uint8_t first, std::uint8_t count) {
    return value >= first && value < first + count;
}

EditAction extendedAction(std::uint8_t code) {
    switch (code) {
        case scan::kHome: return EditAction::Home;
        case scan::kEnd: return EditAction::End;
        case scan::kLeft: return EditAction::Left;
        case scan::kRight: return EditAction::Right;
        case scan::kCtrlLeft: return EditAction::WordLeft;
        case scan::kCtrlRight: return EditAction::WordRight;
        case scan::kCtrlEnd: return EditAction::EraseToEnd;
        case scan::kIns: return EditAction::ToggleInsert;
        case scan::kDel: return EditAction::Delete;
        case scan::kF11:
        case scan::kF12: return EditAction::Ignore;
        case scan::kUp:
        case scan::kDown:
        case scan::kPgUp:
        case scan::kPgDn:
        case scan::kCtrlHome:
        case scan::kCtrlPgUp:
        case scan::kCtrlPgDn:
        case scan::kShiftTab:
        case scan::kCtrl2:
        case scan::kCtrlPrtSc:
        case scan::kAltMinus:
        case scan::kAltEquals:
        case scan::kRefusedCharacter: return EditAction::Beep;
        default: break;
    }
    if (inRange(code, scan::kF1, 10)) return EditAction::Ignore;
    // Alt scan codes follow the keyboard rows, 10 + 9 + 7 letters, so each row needs its own
    // range; Alt-E is kAltQ + 2.
    const bool altLetter = inRange(code, scan::kAltQ, 10) || inRange(code, scan::kAltA, 9) ||
                           inRange(code, scan::kAltZ, 7);
    // Ten codes, because 0 comes after 9, at kAlt1 + 9.
    const bool altDigit = inRange(code, scan::kAlt1, 10);
    const bool modifiedFunctionKey =
        inRange(code, scan::kShiftF1, 30) || inRange(code, scan::kShiftF11, 6);
    if (altLetter || altDigit || modifiedFunctionKey) return EditAction::Beep;
    // A code that neither the switch nor a range names is dropped without a beep.
    return EditAction::Ignore;
}

}  // namespace

EditAction editActionFor(Key key) {
    // Extended keys carry code 0 with the scan code beside it, so testing the code first would
    // send them to controlAction, which ignores 0.
    if (key.extended()) return extendedAction(key.scan);
    // Takes in 127 and the codes up to 255 as well.
    if (key.code >= 32) return EditAction::Type;
    return controlAction(key.code);
}

// Judges the action, so Ctrl-K and the Home key, both mapped to Home, end insert mode alike.
bool endsInsertMode(EditAction action) {
    switch (action) {
        case EditAction::Enter:
        case EditAction::Left:
        case EditAction::Right:
        case EditAction::Home:
        case EditAction::End:
        case EditAction::WordLeft:
        case EditAction::WordRight:
        case EditAction::EraseToEnd:
        case EditAction::EraseLine:
        case EditAction::EndInsertOnly: return true;
        default: return false;
    }
}

}  // namespace morvane

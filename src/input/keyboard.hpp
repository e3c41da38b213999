#pragma once
// Keys as the program sees them: a character code 1-255, or an extended key (code 0) named by its
// PC scan code. The terminal keyboard and redirected standard input both deliver them through
// Keyboard.

#include <cstdint>

namespace morvane {

struct Key {
    std::uint8_t code = 0;  // 1-255 for a character key; 0 for an extended key
    std::uint8_t scan = 0;  // the scan code of an extended key
    bool extended() const { return code == 0; }
    friend bool operator==(const Key&, const Key&) = default;
};

// PC scan codes of the extended keys the line editor and pollKey know.
namespace scan {
// An extended key the keyboard layer cannot name (Ctrl-Break on the PC): pollKey drops it and the
// line editor ignores it.
inline constexpr std::uint8_t kUnknown = 0;
// A typed character that code page 437 lacks: the line editor beeps at it, pollKey drops it.
inline constexpr std::uint8_t kRefusedCharacter = 255;
inline constexpr std::uint8_t kCtrl2 = 3;  // NUL: Ctrl-2, Ctrl-Space
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltQ = 16;  // Alt-Q to Alt-P: 16-25
inline constexpr std::uint8_t kAltA = 30;  // Alt-A to Alt-L: 30-38
inline constexpr std::uint8_t kAltZ = 44;  // Alt-Z to Alt-M: 44-50
inline constexpr std::uint8_t kF1 = 59;    // F1-F10: 59-68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1 to Shift-F10: 84-93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl-F1 to Ctrl-F10: 94-103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt-F1 to Alt-F10: 104-113
inline constexpr std::uint8_t kCtrlPrtSc = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt-1 to Alt-0: 120-129
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
// Combinations the editor ignores, named so that the terminal keyboard can report them faithfully.
inline constexpr std::uint8_t kAltEsc = 1;
inline constexpr std::uint8_t kAltBackspace = 14;
inline constexpr std::uint8_t kAltLeftBracket = 26;
inline constexpr std::uint8_t kAltRightBracket = 27;
inline constexpr std::uint8_t kAltEnter = 28;
inline constexpr std::uint8_t kAltSemicolon = 39;
inline constexpr std::uint8_t kAltQuote = 40;
inline constexpr std::uint8_t kAltBackquote = 41;
inline constexpr std::uint8_t kAltBackslash = 43;
inline constexpr std::uint8_t kAltComma = 51;
inline constexpr std::uint8_t kAltPeriod = 52;
inline constexpr std::uint8_t kAltSlash = 53;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlIns = 146;
inline constexpr std::uint8_t kCtrlDel = 147;
inline constexpr std::uint8_t kCtrlTab = 148;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPgUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPgDn = 161;
inline constexpr std::uint8_t kAltIns = 162;
inline constexpr std::uint8_t kAltDel = 163;
inline constexpr std::uint8_t kAltTab = 165;
}  // namespace scan

struct KeyEvent {
    enum class Kind : std::uint8_t { None, Key, EndOfInput };
    Kind kind = Kind::None;
    morvane::Key key{};
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // A waiting key, or None when no key is waiting. Never waits for the user. Redirected standard
    // input returns the next byte or EndOfInput; None only while a pipe holds nothing yet.
    virtual KeyEvent poll() = 0;
    // Waits (sleeping) for a key; EndOfInput when redirected input is used up. Sends the screen's
    // pending frame first, so the screen is complete before any wait.
    virtual KeyEvent wait() = 0;
    // Throws away every key typed and not yet read.
    virtual void discardTyped() = 0;
    // What the program's key poll (pollKey) is given: as poll, except that input which is not
    // typed has no moment at which nothing is there yet, so redirected standard input gives its
    // next byte, waiting for it, or EndOfInput.
    virtual KeyEvent keyPoll() { return poll(); }
};

}  // namespace morvane

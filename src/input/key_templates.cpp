#include "input/key_templates.hpp"

#include <array>
#include <cstdint>

namespace morvane {

namespace {

// The scan codes the PC keyboard gives a key alone and with Shift, Ctrl or Alt; 0 where it gives
// none.
struct Scans {
    std::uint8_t plain, shift, ctrl, alt;
};

// clang-format off
enum Named : std::uint8_t {
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, ShiftTab,
    NamedCount
};
// clang-format on

using namespace scan;

// clang-format off
constexpr std::array<Scans, NamedCount> kScans = {{
    {kUp, kUp, kCtrlUp, kAltUp},
    {kDown, kDown, kCtrlDown, kAltDown},
    {kLeft, kLeft, kCtrlLeft, kAltLeft},
    {kRight, kRight, kCtrlRight, kAltRight},
    {kHome, kHome, kCtrlHome, kAltHome},
    {kEnd, kEnd, kCtrlEnd, kAltEnd},
    {kPgUp, kPgUp, kCtrlPgUp, kAltPgUp},
    {kPgDn, kPgDn, kCtrlPgDn, kAltPgDn},
    {kIns, kIns, kCtrlIns, kAltIns},
    {kDel, kDel, kCtrlDel, kAltDel},
    {kF1, kShiftF1, kCtrlF1, kAltF1},
    {kF1 + 1, kShiftF1 + 1, kCtrlF1 + 1, kAltF1 + 1},
    {kF1 + 2, kShiftF1 + 2, kCtrlF1 + 2, kAltF1 + 2},
    {kF1 + 3, kShiftF1 + 3, kCtrlF1 + 3, kAltF1 + 3},
    {kF1 + 4, kShiftF1 + 4, kCtrlF1 + 4, kAltF1 + 4},
    {kF1 + 5, kShiftF1 + 5, kCtrlF1 + 5, kAltF1 + 5},
    {kF1 + 6, kShiftF1 + 6, kCtrlF1 + 6, kAltF1 + 6},
    {kF1 + 7, kShiftF1 + 7, kCtrlF1 + 7, kAltF1 + 7},
    {kF1 + 8, kShiftF1 + 8, kCtrlF1 + 8, kAltF1 + 8},
    {kF1 + 9, kShiftF1 + 9, kCtrlF1 + 9, kAltF1 + 9},
    {kF11, kShiftF11, kCtrlF11, kAltF11},
    {kF12, kShiftF12, kCtrlF12, kAltF12},
    {kShiftTab, kShiftTab, 0, 0},
}};
// clang-format on

constexpr int kPlain = 1;
constexpr int kShift = 2;
constexpr int kCtrl = 5;
constexpr int kCtrlShift = 6;

struct KeyTemplate {
    std::string_view sequence;  // `_` is the modifier number the terminal fills in
    Named key;
    int modifier = kPlain;  // the modifier a sequence without `_` stands for
};

// Where terminals disagree, every variant they really send has its own row.
// clang-format off
constexpr KeyTemplate kTemplates[] = {
    // Cursor keys: xterm, VTE, kitty, libvterm, tmux and screen in normal cursor mode.
    {"\x1b[A", Up}, {"\x1b[B", Down}, {"\x1b[C", Right}, {"\x1b[D", Left},
    {"\x1b[1;_A", Up}, {"\x1b[1;_B", Down}, {"\x1b[1;_C", Right}, {"\x1b[1;_D", Left},
    // Application cursor mode, which a previous program may have left switched on.
    {"\x1bOA", Up}, {"\x1bOB", Down}, {"\x1bOC", Right}, {"\x1bOD", Left},
    // rxvt: Shift with a cursor key as CSI a-d, Ctrl with one as SS3 a-d.
    {"\x1b[a", Up, kShift}, {"\x1b[b", Down, kShift}, {"\x1b[c", Right, kShift},
    {"\x1b[d", Left, kShift},
    {"\x1bOa", Up, kCtrl}, {"\x1bOb", Down, kCtrl}, {"\x1bOc", Right, kCtrl},
    {"\x1bOd", Left, kCtrl},
    // Home and End: xterm's CSI H/F, with modifiers CSI 1;_H/F.
    {"\x1b[H", Home}, {"\x1b[F", End}, {"\x1b[1;_H", Home}, {"\x1b[1;_F", End},
    // Home and End in application cursor mode.
    {"\x1bOH", Home}, {"\x1bOF", End},
    // Home and End as the VT220 Find and Select keys: tmux, screen and the Linux console.
    {"\x1b[1~", Home}, {"\x1b[4~", End}, {"\x1b[1;_~", Home}, {"\x1b[4;_~", End},
    // rxvt's Home and End, and its modifier suffixes: ^ Ctrl, $ Shift, @ Ctrl-Shift.
    {"\x1b[7~", Home}, {"\x1b[8~", End},
    {"\x1b[7^", Home, kCtrl}, {"\x1b[8^", End, kCtrl},
    {"\x1b[7$", Home, kShift}, {"\x1b[8$", End, kShift},
    {"\x1b[7@", Home, kCtrlShift}, {"\x1b[8@", End, kCtrlShift},
    // The editing keys, the same nearly everywhere.
    {"\x1b[2~", Ins}, {"\x1b[3~", Del}, {"\x1b[5~", PgUp}, {"\x1b[6~", PgDn},
    {"\x1b[2;_~", Ins}, {"\x1b[3;_~", Del}, {"\x1b[5;_~", PgUp}, {"\x1b[6;_~", PgDn},
    {"\x1b[2^", Ins, kCtrl}, {"\x1b[3^", Del, kCtrl}, {"\x1b[5^", PgUp, kCtrl},
    {"\x1b[6^", PgDn, kCtrl},
    {"\x1b[2$", Ins, kShift}, {"\x1b[3$", Del, kShift}, {"\x1b[5$", PgUp, kShift},
    {"\x1b[6$", PgDn, kShift},
    // F1-F4: xterm's SS3 P-S, with modifiers CSI 1;_P-S; older xterms and konsole put the
    // modifier into the SS3 form.
    {"\x1bOP", F1}, {"\x1bOQ", F2}, {"\x1bOR", F3}, {"\x1bOS", F4},
    {"\x1b[1;_P", F1}, {"\x1b[1;_Q", F2}, {"\x1b[1;_R", F3}, {"\x1b[1;_S", F4},
    {"\x1bO_P", F1}, {"\x1bO_Q", F2}, {"\x1bO_R", F3}, {"\x1bO_S", F4},
    // F1-F4 as VT220 keys: rxvt and PuTTY.
    {"\x1b[11~", F1}, {"\x1b[12~", F2}, {"\x1b[13~", F3}, {"\x1b[14~", F4},
    {"\x1b[11^", F1, kCtrl}, {"\x1b[12^", F2, kCtrl}, {"\x1b[13^", F3, kCtrl},
    {"\x1b[14^", F4, kCtrl},
    // F1-F5 on the Linux console: CSI [ A-E.
    {"\x1b[[A", F1}, {"\x1b[[B", F2}, {"\x1b[[C", F3}, {"\x1b[[D", F4}, {"\x1b[[E", F5},
    // F5-F12 as VT220 keys, with modifiers where the terminal adds them.
    {"\x1b[15~", F5}, {"\x1b[17~", F6}, {"\x1b[18~", F7}, {"\x1b[19~", F8},
    {"\x1b[20~", F9}, {"\x1b[21~", F10}, {"\x1b[23~", F11}, {"\x1b[24~", F12},
    {"\x1b[15;_~", F5}, {"\x1b[17;_~", F6}, {"\x1b[18;_~", F7}, {"\x1b[19;_~", F8},
    {"\x1b[20;_~", F9}, {"\x1b[21;_~", F10}, {"\x1b[23;_~", F11}, {"\x1b[24;_~", F12},
    {"\x1b[15^", F5, kCtrl}, {"\x1b[17^", F6, kCtrl}, {"\x1b[18^", F7, kCtrl},
    {"\x1b[19^", F8, kCtrl}, {"\x1b[20^", F9, kCtrl}, {"\x1b[21^", F10, kCtrl},
    {"\x1b[23^", F11, kCtrl}, {"\x1b[24^", F12, kCtrl},
    // Shift-Tab (back tab), with or without an explicit Shift modifier.
    {"\x1b[Z", ShiftTab}, {"\x1b[1;_Z", ShiftTab},
};

// Matches a whole sequence against a template; `_` takes one to three digits.
bool matches(std::string_view pattern, std::string_view sequence, int& modifier) {
    std::size_t at = 0;
    for (char p : pattern) {
        if (p != '_') {
            if (at >= sequence.size() || sequence[at] != p) return false;
            ++at;
            continue;
        }
        int value = 0;
        std::size_t digits = 0;
        while (at < sequence.size() && sequence[at] >= '0' && sequence[at] <= '9' && digits < 3) {
            value = value * 10 + (sequence[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0) return false;
        modifier = value;
    }
    return at == sequence.size();
}

std::optional<Key> extendedKey(std::uint8_t scanCode) {
    if (scanCode == 0) return std::nullopt;
    return Key{0, scanCode};
}

std::optional<Key> withModifier(const Scans& scans, int modifier) {
    if (modifier < 1 || modifier > 16) return std::nullopt;
    const int bits = modifier - 1;
    if (bits & (2 | 8)) return extendedKey(scans.alt);  // Meta counts as Alt
    if (bits & 4) return extendedKey(scans.ctrl);
    if (bits & 1) return extendedKey(scans.shift);
    return extendedKey(scans.plain);
}

}  // namespace

std::optional<Key> keyForSequence(std::string_view sequence, bool withAlt) {
    for (const KeyTemplate& t : kTemplates) {
        int modifier = t.modifier;
        if (!matches(t.sequence, sequence, modifier)) continue;
        if (withAlt && modifier >= 1) modifier = ((modifier - 1) | 2) + 1;
        return withModifier(kScans[t.key], modifier);
    }
    return std::nullopt;
}

std::optional<Key> altKeyFor(char32_t c) {
    // The PC's Alt scan codes follow the keyboard's rows of letters.
    static constexpr std::string_view kTopRow = "qwertyuiop";
    static constexpr std::string_view kMiddleRow = "asdfghjkl";
    static constexpr std::string_view kBottomRow = "zxcvbnm";
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c < 128) {
        const char ch = static_cast<char>(c);
        if (auto at = kTopRow.find(ch); at != std::string_view::npos)
            return Key{0, static_cast<std::uint8_t>(kAltQ + at)};
        if (auto at = kMiddleRow.find(ch); at != std::string_view::npos)
            return Key{0, static_cast<std::uint8_t>(kAltA + at)};
        if (auto at = kBottomRow.find(ch); at != std::string_view::npos)
            return Key{0, static_cast<std::uint8_t>(kAltZ + at)};
    }
    if (c >= '1' && c <= '9') return Key{0, static_cast<std::uint8_t>(kAlt1 + (c - '1'))};
    switch (c) {
        case '0': return Key{0, static_cast<std::uint8_t>(kAlt1 + 9)};
        case '-': return Key{0, kAltMinus};
        case '=': return Key{0, kAltEquals};
        case '[': return Key{0, kAltLeftBracket};
        case ']': return Key{0, kAltRightBracket};
        case ';': return Key{0, kAltSemicolon};
        case '\'': return Key{0, kAltQuote};
        case '`': return Key{0, kAltBackquote};
        case '\\': return Key{0, kAltBackslash};
        case ',': return Key{0, kAltComma};
        case '.': return Key{0, kAltPeriod};
        case '/': return Key{0, kAltSlash};
        case 27: return Key{0, kAltEsc};
        case 8:
        case 127: return Key{0, kAltBackspace};
        case 13: return Key{0, kAltEnter};
        case 9: return Key{0, kAltTab};
        default: return std::nullopt;
    }
}

std::optional<Key> keyForModifiedCharacter(char32_t c, int modifier) {
    if (modifier < 1 || modifier > 16) return std::nullopt;
    const int bits = modifier - 1;
    const bool shift = bits & 1;
    const bool alt = bits & (2 | 8);
    const bool ctrl = bits & 4;
    if (alt) return altKeyFor(c);
    if (c == 9 && shift) return Key{0, kShiftTab};
    if (c == 9 && ctrl) return Key{0, kCtrlTab};
    if (ctrl) {
        // Ctrl-2, Ctrl-@ and Ctrl-Space give the PC's NUL key.
        if (c == '2' || c == '@' || c == ' ') return Key{0, kCtrl2};
        if (c >= 'a' && c <= 'z') return Key{static_cast<std::uint8_t>(c - 'a' + 1), 0};
        if (c >= 'A' && c <= 'Z') return Key{static_cast<std::uint8_t>(c - 'A' + 1), 0};
        switch (c) {
            case '[': return Key{27, 0};
            case '\\': return Key{28, 0};
            case ']': return Key{29, 0};
            case '6':
            case '^': return Key{30, 0};
            case '-':
            case '_': return Key{31, 0};
            case 8:
            case 127: return Key{127, 0};  // the PC's Ctrl-Backspace
            case 13: return Key{10, 0};    // the PC's Ctrl-Enter
            default: break;
        }
        if (c >= 32) return std::nullopt;
    }
    if (c == 127) return Key{8, 0};
    if (c >= 1 && c < 128) return Key{static_cast<std::uint8_t>(c), 0};
    return std::nullopt;
}

}  // namespace morvane

// clang-format on
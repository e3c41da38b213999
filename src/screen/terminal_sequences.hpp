#pragma once
// The control sequences the program sends to the terminal, each written once.

#include <string>
#include <string_view>

#include "screen/terminal_link.hpp"
#include "screen/text_screen.hpp"

namespace morvane::sequences {

inline constexpr std::string_view kResetColours = "\x1b[0m";
inline constexpr std::string_view kClearTerminal = "\x1b[H\x1b[2J";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kBell = "\a";
inline constexpr std::string_view kReverseVideo = "\x1b[0;7m";
inline constexpr std::string_view kEraseToRowEnd = "\x1b[K";
// DECSC and DECRC: the cursor's place kept while something is drawn elsewhere.
inline constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";
inline constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";
// DECRQSS for the cursor style, and DA1 behind it: every terminal answers DA1, so its answer
// says that no other answer is still coming.
inline constexpr std::string_view kAskCursorStyle = "\x1bP$q q\x1b\\";
inline constexpr std::string_view kAskAttributes = "\x1b[c";

// CUP: rows and columns counted from 1.
void appendMove(std::string& out, int row, int column);
// The cursor as the program shows it while an answer is typed.
std::string cursorShape(CursorDialect dialect, CursorShape shape, int userStyle);
// The shape the user had: the style the terminal reported, else the terminal's default.
std::string userCursorShape(CursorDialect dialect, int userStyle);

}  // namespace morvane::sequences

#include "screen/terminal_sequences.hpp"

namespace morvane::sequences {

void appendMove(std::string& out, int row, int column) {
    out += "\x1b[";
    out += std::to_string(row);
    out += ';';
    out += std::to_string(column);
    out += 'H';
}

std::string userCursorShape(CursorDialect dialect, int userStyle) {
    if (dialect == CursorDialect::LinuxConsole) return "\x1b[?0c";
    if (userStyle < 0 || userStyle > 99) return "\x1b[0 q";
    return "\x1b[" + std::to_string(userStyle) + " q";
}

std::string cursorShape(CursorDialect dialect, CursorShape shape, int userStyle) {
    // A PC cursor blinks; DECSCUSR has no half block, so insert mode gets the whole block. The
    // Linux console draws both shapes as they are meant.
    const bool linuxConsole = dialect == CursorDialect::LinuxConsole;
    switch (shape) {
        case CursorShape::Underline: return linuxConsole ? "\x1b[?2c" : "\x1b[3 q";
        case CursorShape::HalfBlock: return linuxConsole ? "\x1b[?4c" : "\x1b[1 q";
        case CursorShape::AsAtStart: break;
    }
    return userCursorShape(dialect, userStyle);
}

}  // namespace morvane::sequences

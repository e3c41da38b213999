#pragma once
// What the presenter needs of the terminal it draws on. Terminal is the real one; tests put a
// virtual terminal behind it.

#include <cstdint>
#include <string_view>

namespace morvane {

struct TerminalSize {
    int rows = 25;
    int columns = 80;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

enum class ColourMode : std::uint8_t {
    Standard16,  // SGR 30-37/90-97 and 40-47: the terminal's own idea of the sixteen colours
    TrueColour,  // SGR 38;2 and 48;2 with the exact PC palette
};

enum class CursorDialect : std::uint8_t {
    Decscusr,      // CSI Ps SP q, as xterm and nearly everything after it understands
    LinuxConsole,  // CSI ? Ps c, the Linux console's own
};

struct TerminalTraits {
    ColourMode colours = ColourMode::Standard16;
    CursorDialect cursor = CursorDialect::Decscusr;
};

// The traits the environment tells of: COLORTERM truecolor or 24bit for exact colours, TERM linux
// for the Linux console.
TerminalTraits traitsFromEnvironment();

class TerminalLink {
public:
    virtual ~TerminalLink() = default;
    // One frame, sent in one write (retried until all of it is out). False when the terminal did
    // not take all of it (a failed write): what it shows is then not known.
    virtual bool send(std::string_view bytes) = 0;
    virtual TerminalSize size() const = 0;
    // True once after the window was resized or the terminal was taken back after a stop: the
    // size has been read again and everything must be drawn anew.
    virtual bool takeRedrawRequest() = 0;
    // The cursor style (DECSCUSR number) the user's terminal had at start-up, -1 if unknown.
    virtual int startCursorStyle() const = 0;
    // Colours reset, cursor shown in the user's shape, every mode as it was. Idempotent.
    virtual void restore() = 0;
};

}  // namespace morvane

#pragma once
// Runs a program in a pseudo-terminal of its own and keeps a picture of what it drew, as a
// terminal emulator would show it. Everything the program writes goes through libvterm; the
// queries a real terminal answers (device attributes, status strings, cursor position) are
// answered back through the pseudo-terminal, so the program sees a terminal and not a pipe.
//
// Rows and columns are counted from 1, as on the program's own screen. Every wait is for a
// condition on the screen or the process, with a generous time-out: nothing here sleeps for a
// fixed time.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace morvane::e2e {

inline constexpr std::chrono::seconds generousWait{20};

struct Launch {
    std::string program;  // the real binary unless a test says otherwise
    std::vector<std::string> arguments;
    int rows = 25;
    int columns = 80;
    // Added to (or replacing) the small fixed environment the program gets: TERM, LANG, PATH,
    // HOME and MORVANE_SOUND=off, so that no test needs a sound device.
    std::map<std::string, std::string> environment;
    // Standard input from a file in the working directory, or from a pipe the test writes.
    std::optional<std::string> standardInputFile;
    bool standardInputPipe = false;
    // Standard output into a file in the working directory instead of the terminal.
    std::optional<std::string> standardOutputFile;
    // Files placed in the working directory before the start: name and contents.
    std::map<std::string, std::string> files;
    // Wraps the program in another one (strace), given its arguments up to the program's path;
    // "{dir}" in them stands for the working directory.
    std::vector<std::string> wrapper;
};

Launch morvane();

// A colour as the terminal emulator holds it: the terminal's default, a palette index, or RGB.
struct TerminalColour {
    enum class Kind { byDefault, indexed, rgb } kind = Kind::byDefault;
    int index = -1;
    std::uint8_t red = 0, green = 0, blue = 0;
};

// The PC colour number (0-15) that a terminal colour stands for: an exact RGB match with the
// PC palette, or one of the 16 ANSI colours (whose order differs from the PC's); -1 otherwise,
// the terminal's default colours included.
int pcColour(const TerminalColour& colour);

struct ScreenCell {
    char32_t glyph = U' ';
    TerminalColour foreground;
    TerminalColour background;
    bool blink = false;
    int foregroundNumber() const { return pcColour(foreground); }
    int backgroundNumber() const { return pcColour(background); }
};

class TerminalSession {
public:
    explicit TerminalSession(Launch launch);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // --- the picture -------------------------------------------------------------------------
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    ScreenCell cell(int row, int column) const;
    // The glyphs of a run of cells as UTF-8 (an empty cell reads as a blank).
    std::string text(int row, int column, int length) const;
    std::string rowText(int row) const { return text(row, 1, columns_); }
    bool rowIsBlank(int row) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
    // How often the terminal's bell has rung.
    int bells() const { return bells_; }
    // Whether the emulator's current pen is back at the terminal's own colours and attributes.
    bool penIsReset() const;
    // The whole screen as text, with the cursor, for failure messages.
    std::string dump() const;
    // Every byte the program sent to the terminal so far.
    const std::string& transcript() const { return transcript_; }

    // --- typing and other input --------------------------------------------------------------
    void type(std::string_view bytes);
    void writeStandardInput(std::string_view bytes);
    void closeStandardInput();
    // Resizes the terminal as a window manager does: the emulator, the pty's size and SIGWINCH.
    void resize(int rows, int columns);
    // Closes the terminal as a closed window does: the program gets SIGHUP from the system and
    // its terminal is gone. Nothing more is read from it, and its modes can no longer be asked.
    void hangUp();
    // Signals the program itself, also when it runs inside a wrapper.
    void sendSignal(int signalNumber);

    // --- waiting -----------------------------------------------------------------------------
    // Reads what the program writes until the condition holds; false after the time-out, or
    // once the program has ended without the condition holding.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = generousWait);
    bool waitForText(int row, int column, std::string_view utf8,
                     std::chrono::milliseconds timeout = generousWait);
    bool waitForCursor(int row, int column, std::chrono::milliseconds timeout = generousWait);
    // Reads everything the program writes until it has ended, then collects its wait status.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = generousWait);
    bool ended() const { return waitStatus_.has_value(); }
    pid_t pid() const { return child_; }
    // The largest resident set of the process that was started (the wrapper, when there is
    // one), in KiB, as the system counted it at its end; 0 while it runs.
    long peakMemoryKiB() const { return peakMemoryKiB_; }
    // The program's own process: the wrapper's child when there is a wrapper.
    pid_t programPid() const;

    // --- the terminal's modes ----------------------------------------------------------------
    const termios& modesAtStart() const { return modesAtStart_; }
    termios modesNow() const;
    // Empty when the modes now equal those before the start, else what differs.
    std::string modeDifferences() const;

    // --- the working directory ---------------------------------------------------------------
    const std::filesystem::path& directory() const { return directory_; }
    void writeFile(const std::string& name, std::string_view bytes) const;
    std::optional<std::string> readFile(const std::string& name) const;
    std::vector<std::string> files() const;

private:
    void start(const Launch& launch);
    // One round of reading: waits at most `timeout` for output or the program's end.
    void pump(std::chrono::milliseconds timeout);
    void feed(const char* bytes, std::size_t length);
    void collectStatus(bool block);

    friend struct TerminalHooks;

    std::filesystem::path directory_;
    int rows_;
    int columns_;
    int master_ = -1;
    int inputPipe_ = -1;
    int pidFd_ = -1;
    pid_t child_ = -1;
    bool outputClosed_ = false;
    bool wrapped_ = false;
    std::optional<int> waitStatus_;
    long peakMemoryKiB_ = 0;
    termios modesAtStart_{};
    std::string transcript_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool cursorVisible_ = true;
    int cursorShape_ = 1;
    int bells_ = 0;
};

// How a wait status reads in a failure message.
std::string describeStatus(const std::optional<int>& status);
// The status a shell would show: the exit code, or 128 plus the signal number.
int shellStatus(int waitStatus);

}  // namespace morvane::e2e

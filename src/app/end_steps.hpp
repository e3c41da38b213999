#pragma once
// Every end of the program after start-up runs here: the report or "*Break*", then the end steps
// (open slots closed, tones stopped, the key-wait prompt, the screen's end step, the terminal's
// settings put back) and the exit status. The parts it drives sit behind small interfaces so the
// order can be followed with test doubles.

#include <cstdint>

#include "errors/error_report.hpp"
#include "errors/program_end.hpp"
#include "errors/program_state.hpp"
#include "input/keyboard.hpp"

namespace morvane {

class EndServices {
public:
    virtual ~EndServices() = default;
    // Does nothing for a slot that is not open; a failing close frees the slot, then raises.
    virtual void closeSlot(int slot) = 0;
    virtual void shutdownTones() noexcept = 0;
    // Called before anything is written to standard output: the screen shows its last frame with
    // the terminal's cursor at the grid's cursor, and draws nothing over what follows.
    virtual void beforeReport() noexcept = 0;
    // The pause of the key-wait prompt; it sleeps.
    virtual void keyWaitPause() noexcept = 0;
    // The text screen's end step: row 25 blanked, the cursor shown again.
    virtual void endScreen() noexcept = 0;
    // The terminal's settings as they were at start-up, the break setting among them.
    virtual void restoreTerminal() noexcept = 0;
};

class EndSteps {
public:
    EndSteps(ProgramState& state, EndServices& services, Keyboard& keyboard, ReportOutput& output)
        : state_(state), services_(services), keyboard_(keyboard), output_(output) {}

    // Runs the end that `end` began and returns the process's exit status.
    int finish(const ProgramEnd& end) noexcept;

    // An end before the console was set up: only the report (the message alone for a start-up
    // failure); nothing has been opened or changed yet.
    static void startUpFailure(const ProgramEnd& end, ReportOutput& output) noexcept;

private:
    void report(std::uint16_t code, StatementLocation where) noexcept;
    void closeOpenSlots() noexcept;
    void keyWait() noexcept;
    int fatal(std::uint16_t code, StatementLocation where) noexcept;

    ProgramState& state_;
    EndServices& services_;
    Keyboard& keyboard_;
    ReportOutput& output_;
    int signal_ = 0;  // a terminating signal that ended the program, or arrived during its end
};

// 128 + the signal number, as shells expect of a program ended by a signal.
constexpr int signalExitStatus(int signal) { return 128 + signal; }

inline constexpr int kFatalExitStatus = 255;

}  // namespace morvane

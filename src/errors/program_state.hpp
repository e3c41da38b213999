#pragma once
// What the ends need to know about the run, set once at start-up (exitCause excepted).

#include <cstdint>

namespace morvane {

struct ProgramState {
    // 0 until an end begins; then the error number (1-255), 0x800D after a break, or the full key
    // of a class 0x90 or 0x98 code. A fatal failure leaves it as it was.
    std::uint16_t exitCause = 0;
    bool inputIsConsole = false;   // standard input is the terminal that shows the screen
    bool outputIsConsole = false;  // standard output is that terminal
    // Whether the terminal itself turned Ctrl-C and Ctrl-\ into signals (ISIG) when we started.
    bool savedBreakSetting = false;
};

ProgramState& programState() noexcept;

}  // namespace morvane

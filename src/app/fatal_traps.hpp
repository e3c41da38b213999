#pragma once
// Faults the program cannot go on from: a stack overflow (SIGSEGV met on the stack's guard,
// handled on an alternate signal stack) ends with the report of 0x9A00, an integer division
// fault (SIGFPE) with that of 0x9A03, both with exit status 255 and the terminal put back first.
// Every other fault (another bad access, SIGBUS, SIGILL, abort(), ...) puts the terminal back and
// ends the process as the signal would have.
// The handler only makes async-signal-safe calls (write, _exit and the terminal's restore).

namespace morvane {

void installFatalTraps();
void removeFatalTraps();

// What a fatal end calls before its report to put the terminal back (its settings, colours,
// cursor); it must be async-signal-safe. nullptr: nothing to put back.
using FatalEndRestore = void (*)() noexcept;
void setFatalEndRestore(FatalEndRestore restore) noexcept;

}  // namespace morvane

#pragma once
// Faults the program cannot go on from: a stack overflow (SIGSEGV met on the stack's guard,
// handled on an alternate signal stack) ends with the report of 0x9A00, an integer division
// fault (SIGFPE) with that of 0x9A03, both with exit status 255 and the terminal put back first.
// The handler only makes async-signal-safe calls: tcsetattr, write and _exit.

#include <termios.h>

#include <string_view>

namespace morvane {

void installFatalTraps();
void removeFatalTraps();

// What a fatal end puts back before its report: the terminal on `fd` gets `settings` and the
// bytes `resetBytes` (cursor shown, colours reset). At most 63 reset bytes are kept.
void keepTerminalForFatalEnd(int fd, const termios& settings, std::string_view resetBytes);
void forgetTerminalForFatalEnd();

}  // namespace morvane

#pragma once
// The one way the program ends: every end (normal, error, user break, a signal) is a ProgramEnd
// thrown from where it happens and unwound to startUp, which runs the end steps. Besides startUp
// only these catch it: prompted input while it takes an answer apart, the end steps for an end
// that comes during them, the form-feed splitter to tell the pages already written before it
// goes on up, and the command line, which turns it into an exit status and a line. It
// deliberately does not derive from std::exception, so no generic handler swallows it.

#include <cstdint>

#include "errors/statement_location.hpp"

namespace morvane {

class ProgramEnd {
public:
    enum class Way : std::uint8_t {
        Normal,  // endProgram: farewell, NONE, redirected input used up while polling
        Error,   // raiseError: a numbered error, a start-up failure or a fatal failure
        Break,   // reportBreak: the break keystroke read by the line editor
        Signal,  // a terminating signal from outside (SIGTERM, SIGHUP, SIGUSR1, ...)
    };

    ProgramEnd(Way way, std::uint16_t code, StatementLocation where) noexcept
        : way_(way), code_(code), where_(where) {}

    Way way() const noexcept { return way_; }
    // The error code for Way::Error, 0x800D for Way::Break, the signal number for Way::Signal.
    std::uint16_t code() const noexcept { return code_; }
    StatementLocation where() const noexcept { return where_; }

private:
    Way way_;
    std::uint16_t code_;
    StatementLocation where_;
};

// code: an error number 1-255, or a full key of class 0x90, 0x98 or 0x9A.
[[noreturn]] void raiseError(std::uint16_t code);
[[noreturn]] void endProgram();
[[noreturn]] void reportBreak();

}  // namespace morvane

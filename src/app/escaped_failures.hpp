#pragma once
// The end that an exception other than ProgramEnd stands for. Nothing may reach std::terminate,
// which would write no report and leave the terminal raw: whatever escapes is reported.

#include <cstdint>
#include <exception>

namespace morvane {

// Error 7 "Out of memory" for a failed allocation and for a resource the system refused (no
// thread, EAGAIN or ENOMEM); error 51 "Internal error" for anything else.
std::uint16_t errorForEscaped(const std::exception_ptr& escaped) noexcept;

// The same before the console is up, as a start-up failure: 0x9802 "Out of memory" or 0x9801
// "Error during runtime initialization".
std::uint16_t startUpFailureForEscaped(const std::exception_ptr& escaped) noexcept;

}  // namespace morvane

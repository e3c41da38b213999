/*
 * Turns an error, a normal end or a break into a thrown ProgramEnd that carries the current
 * statement location.
 */
#include "errors/program_end.hpp"

namespace morvane {

void raiseError(std::uint16_t code) {
    throw ProgramEnd(ProgramEnd::Way::Error, code, currentLocation());
}

void endProgram() { throw ProgramEnd(ProgramEnd::Way::Normal, 0, currentLocation()); }

void reportBreak() { throw ProgramEnd(ProgramEnd::Way::Break, 0x800D, currentLocation()); }

}  // namespace morvane

/*
 * Keeps the one ProgramState, which callers share and change by reference.
 */
#include "errors/program_state.hpp"

namespace morvane {

ProgramState& programState() noexcept {
    static ProgramState state;
    return state;
}

}  // namespace morvane

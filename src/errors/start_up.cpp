#include "errors/start_up.hpp"

#include "errors/program_end.hpp"

namespace morvane {

// Stand-in until the console, the tone player and the end steps are wired in.
int startUp() {
    try {
        endProgram();
    } catch (const ProgramEnd&) {
    }
    return 0;
}

}  // namespace morvane

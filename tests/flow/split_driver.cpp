// When MORVANE_SPLIT_DRIVER names a document and two outputs ("doc|odd|even"), this test program
// runs one split of them and nothing else, so that a test can run it under strace with failures
// injected into its real system calls. It prints the error and place that ended the split and
// the page counter: "<error> <place> <pageCounter>".

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors/program_end.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"

namespace morvane::testing {
namespace {

int runDriverSplit(const std::string& names) {
    const std::size_t first = names.find('|');
    const std::size_t second = names.find('|', first + 1);
    if (first == std::string::npos || second == std::string::npos) return 2;
    unsigned error = 0, place = 0;
    SplitState state;
    state.oddName = "ODD";
    state.evenName = "EVEN";
    try {
        FileSlots slots;
        slots.openSlot(1, names.substr(0, first));
        slots.openSlot(2, names.substr(first + 1, second - first - 1));
        slots.openSlot(3, names.substr(second + 1));
        TextScreen screen;
        splitShowingProgress(slots, screen, state, {});
    } catch (const ProgramEnd& end) {
        error = end.code();
        place = end.where().offset;
    }
    std::printf("%u %u %d\n", error, place, static_cast<int>(state.pageCounter));
    std::fflush(stdout);
    return 0;
}

// Runs before the tests are set up, and ends the process when it is the driver.
const bool driverRan = [] {
    if (const char* names = std::getenv("MORVANE_SPLIT_DRIVER")) _exit(runDriverSplit(names));
    return false;
}();

}  // namespace
}  // namespace morvane::testing

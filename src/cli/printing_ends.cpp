/*
 * Runs a command's body and turns whatever exception stops it into an exit status, with a line on
 * standard error unless it was a signal.
 */
#include "cli/printing_ends.hpp"

#include <unistd.h>

#include "cli/command_messages.hpp"
#include "cli/print_texts.hpp"
#include "cli/standard_error.hpp"
#include "cli/terminal_prompt.hpp"
#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"

namespace morvane {

int statusOfPrinting(const std::function<int()>& body,
                     std::string (*noTerminal)(int systemError)) noexcept {
    const auto say = [](const std::string& line) { writeAllTo(STDERR_FILENO, line); };
    try {
        // Wording a failure can itself throw; the outer try catches that, as an exception leaving
        // a noexcept function would end the process.
        try {
            return body();
        } catch (const NoTerminal& missing) {
            say(noTerminal(missing.systemError));
        } catch (const PrintError& failed) {
            say(print_texts::failure(failed.failure()));
        } catch (const ProgramEnd& end) {
            // The shells' convention: code 2 gives status 130.
            if (end.way() == ProgramEnd::Way::Signal) return 128 + end.code();
            say(errorLine({}, end.code(), 0));
        }
    } catch (...) {
        say(errorLine({}, error::kOutOfMemory, 0));
    }
    return 1;
}

}  // namespace morvane

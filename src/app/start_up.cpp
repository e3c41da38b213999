#include "app/start_up.hpp"

#include <unistd.h>

#include <csignal>
#include <new>
#include <optional>

#include "app/end_steps.hpp"
#include "app/escaped_failures.hpp"
#include "app/fatal_traps.hpp"
#include "app/start_up_program.hpp"
#include "app/start_up_streams.hpp"
#include "errors/error_numbers.hpp"
#include "errors/error_report.hpp"
#include "errors/program_end.hpp"
#include "errors/program_state.hpp"
#include "errors/termination.hpp"

namespace morvane {

int startUp() {
    ProgramState& state = programState();
    StandardOutput output;
    atPlace(Place::StartUp);
    installFatalTraps();
    // A report into a closed pipe is a failed write, ignored; it must not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    // A write past the user's file-size limit must fail as a write (EFBIG, an error report), not
    // kill the process with the terminal left raw.
    ::signal(SIGXFSZ, SIG_IGN);

    std::optional<RunningProgram> program;
    try {
        program.emplace();
    } catch (const ProgramEnd& failure) {
        // Nothing has been changed yet that an end would have to give back.
        EndSteps::startUpFailure(failure, output);
        return 0;
    } catch (...) {
        const ProgramEnd failure(ProgramEnd::Way::Error,
                                 startUpFailureForEscaped(std::current_exception()),
                                 currentLocation());
        EndSteps::startUpFailure(failure, output);
        return 0;
    }
    state.inputIsConsole = isSameTerminal(STDIN_FILENO, program->terminalFd());
    state.outputIsConsole = isSameTerminal(STDOUT_FILENO, program->terminalFd());
    state.savedBreakSetting = program->breakSettingAtStart();
    installTerminationHandlers();

    try {
        program->startKeyboard(state.inputIsConsole, state.outputIsConsole);
        program->startTones();
        program->runMainSequence();
    } catch (const ProgramEnd& end) {
        return EndSteps(state, *program, program->keyboard(), program->reportOutput()).finish(end);
    } catch (...) {
        // No memory, no thread for the tone player, or a fault of the program itself: reported
        // like any error, with the end steps and the terminal as the user had it.
        const ProgramEnd escaped(ProgramEnd::Way::Error, errorForEscaped(std::current_exception()),
                                 currentLocation());
        return EndSteps(state, *program, program->keyboard(), program->reportOutput())
            .finish(escaped);
    }
}

}  // namespace morvane

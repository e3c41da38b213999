#include "cli/command_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/command_request.hpp"
#include "cli/command_split.hpp"
#include "cli/command_texts.hpp"
#include "cli/print_command.hpp"
#include "cli/resume_command.hpp"
#include "cli/setup_command.hpp"
#include "cli/standard_error.hpp"
#include "errors/termination.hpp"

namespace morvane {

namespace {

constexpr int kMisuseStatus = 2;

// --help and --version: a text that does not reach standard output is an error, as it is for
// every GNU program; but into a pipe whose reader has gone (`morvane --help | head -1`) it ends
// quietly, by SIGPIPE, as cat and ls --help end there.
int show(std::string_view text) {
    if (writeAllTo(STDOUT_FILENO, text)) return 0;
    const int why = errno;
    if (why == EPIPE) {
        ::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
        return 128 + SIGPIPE;
    }
    writeAllTo(STDERR_FILENO, complaintLine({}, std::string("write error: ") + std::strerror(why)));
    return 1;
}

}  // namespace

int runCommandLine(int argc, char* argv[]) {
    // A closed pipe or an over-large file is a failed write with its own report, not an end.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);

    const CommandRequest request = readCommandLine(argc, argv);
    switch (request.kind) {
        case CommandRequest::Kind::Help: return show(command_texts::help());
        case CommandRequest::Kind::Version: return show(command_texts::version());
        case CommandRequest::Kind::Misuse:
            writeAllTo(STDERR_FILENO, complaintLine({}, request.complaint));
            writeAllTo(STDERR_FILENO, command_texts::kUsage);
            return kMisuseStatus;
        case CommandRequest::Kind::Split:
        case CommandRequest::Kind::Print:
        case CommandRequest::Kind::Setup:
        case CommandRequest::Kind::Resume: break;
    }
    installTerminationHandlers();
    if (request.kind == CommandRequest::Kind::Print) return printFromCommandLine(request.split);
    if (request.kind == CommandRequest::Kind::Setup) return setupFromCommandLine(request.setup);
    if (request.kind == CommandRequest::Kind::Resume) return resumeFromCommandLine(request.resume);
    return splitFromCommandLine(request.split);
}

}  // namespace morvane

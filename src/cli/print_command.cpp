#include "cli/print_command.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "cli/command_messages.hpp"
#include "cli/command_split.hpp"
#include "cli/print_flow.hpp"
#include "cli/print_texts.hpp"
#include "cli/quoted_names.hpp"
#include "cli/standard_error.hpp"
#include "cli/print_outputs.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/file_system.hpp"
#include "print/cups_print_service.hpp"

namespace morvane {

namespace {

struct NoTerminal {
    int systemError;
};

// The terminal the user sits at, whatever standard input is: the questions are for a person.
class TerminalPrompt final : public PrintPrompt {
public:
    TerminalPrompt() : fd_(openDevice("/dev/tty")) {
        if (fd_ < 0) throw NoTerminal{errno};
    }
    ~TerminalPrompt() override { closeDescriptor(fd_); }
    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;

    Answer askToGoOn(std::string_view question) override {
        for (;;) {
            writeAllTo(fd_, question);
            const std::optional<std::string> answer = readLine();
            if (!answer) return terminationSignal() == SIGINT ? Answer::Interrupted : Answer::Stop;
            if (answer->empty()) return Answer::Go;
            if ((*answer)[0] == 'q' || (*answer)[0] == 'Q') return Answer::Stop;
        }
    }

    bool askYesOrNo(std::string_view question) override {
        writeAllTo(fd_, question);
        const std::optional<std::string> answer = readLine();
        return answer && !answer->empty() && ((*answer)[0] == 'y' || (*answer)[0] == 'Y');
    }

private:
    // A line as the terminal's own line editing gives it; nothing at its end or at Ctrl-C. A
    // signal other than Ctrl-C ends the program from here.
    std::optional<std::string> readLine() {
        std::string line;
        for (;;) {
            char byte = 0;
            const ssize_t got = ::read(fd_, &byte, 1);
            if (got < 0 && errno == EINTR) {
                if (terminationSignal() == SIGINT) {
                    writeAllTo(fd_, "\n");
                    return std::nullopt;
                }
                checkTermination();
                continue;
            }
            if (got <= 0) return std::nullopt;
            if (byte == '\n') return line;
            line += byte;
        }
    }

    int fd_;
};

class SystemClock final : public PrintClock {
public:
    Clock::time_point now() override { return Clock::now(); }
    void pause(Clock::duration length) override {
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(length).count();
        ::poll(nullptr, 0, static_cast<int>(milliseconds));  // a signal cuts it short
    }
};

void say(std::string_view line) { writeAllTo(STDERR_FILENO, line); }

int print(const SplitRequest& request) {
    TerminalPrompt prompt;
    const auto service = cupsPrintService();
    service->connect();
    const std::string destination = service->chooseDestination(request.destination);
    if (const std::string refused = refusalOf(destination, service->destinationState());
        !refused.empty()) {
        say(refused);
        return 1;
    }

    PrintOutputs outputs;
    if (const auto& failure = outputs.failure()) {
        say(errorLine(ShownFile::named(failure->name), failure->error, failure->systemError));
        return 1;
    }
    // A printer that stacks face up takes the even pages last to first, padded to the odd count.
    const bool faceUp = request.stacking == Stacking::FaceUp;
    SplitOutcome outcome;
    if (const int status =
            runCommandSplit(request, {request.reverseEven || faceUp, request.pad || faceUp},
                            [&](bool) -> SplitOutputs& { return outputs; }, &outcome);
        status != 0)
        return status;

    PrintedHalves halves;
    halves.odd = outputs.odd();
    halves.even = outputs.even();
    halves.format = outcome.format;
    halves.pages = outcome.pages;
    halves.padded = outcome.padded;
    const bool fromInput = request.document == kStandardInputName;
    halves.document = fromInput ? std::string(kStandardInputShown) : quotedName(request.document);
    halves.title = fromInput ? std::string(kStandardInputShown) : request.document;
    PrintSetting setting;
    setting.destination = destination;
    setting.stacking = request.stacking;
    setting.quiet = request.quiet;
    SystemClock clock;
    const std::function<void(std::string_view)> sayLine = say;
    return printHalves(halves, setting, *service, prompt, clock, sayLine);
}

}  // namespace

int printFromCommandLine(const SplitRequest& request) noexcept {
    try {
        try {
            return print(request);
        } catch (const NoTerminal& missing) {
            say(print_texts::noTerminal(missing.systemError));
        } catch (const PrintError& failed) {
            say(print_texts::failure(failed.failure()));
        } catch (const ProgramEnd& end) {
            if (end.way() == ProgramEnd::Way::Signal) return 128 + end.code();
            say(errorLine({}, end.code(), 0));
        }
    } catch (...) {
        say(complaintLine({}, "out of memory"));
    }
    return 1;
}

}  // namespace morvane

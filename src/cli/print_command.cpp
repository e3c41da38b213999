#include "cli/print_command.hpp"

#include <fcntl.h>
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
#include "cli/temporary_files.hpp"
#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/file_errors.hpp"
#include "print/print_backends.hpp"

namespace morvane {

namespace {

struct NoTerminal {
    int systemError;
};

// The terminal the user sits at, whatever standard input is: the questions are for a person.
class TerminalPrompt final : public PrintPrompt {
public:
    TerminalPrompt() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0) throw NoTerminal{errno};
    }
    ~TerminalPrompt() override { ::close(fd_); }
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
    const auto service = openPrintService();
    service->connect();
    const std::string destination = service->chooseDestination(request.destination);
    if (const std::string refused = refusalOf(destination, service->destinationState());
        !refused.empty()) {
        say(refused);
        return 1;
    }

    SplitRequest split = request;
    if (request.stacking == Stacking::FaceUp) split.reverseEven = split.pad = true;
    split.oddDescriptor = unnamedTemporary(split.odd);
    split.evenDescriptor = split.oddDescriptor < 0 ? -1 : unnamedTemporary(split.even);
    if (split.evenDescriptor < 0) {
        const int why = errno;
        if (split.oddDescriptor >= 0) ::close(split.oddDescriptor);
        say(errorLine(ShownFile::named(split.odd), errorForErrno(FileStep::Create, why), why));
        return 1;
    }
    struct Closing {
        int odd, even;
        ~Closing() {
            ::close(odd);
            ::close(even);
        }
    } closing{split.oddDescriptor, split.evenDescriptor};

    SplitOutcome outcome;
    if (const int status = splitFromCommandLine(split, &outcome); status != 0) return status;

    PrintedHalves halves;
    halves.odd = split.oddDescriptor;
    halves.even = split.evenDescriptor;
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
        say(errorLine({}, error::kOutOfMemory, 0));
    }
    return 1;
}

}  // namespace morvane

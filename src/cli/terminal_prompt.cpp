#include "cli/terminal_prompt.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/print_texts.hpp"
#include "cli/standard_error.hpp"
#include "errors/termination.hpp"
#include "files/file_system.hpp"

namespace morvane {

TerminalPrompt::TerminalPrompt() : fd_(openDevice("/dev/tty")) {
    if (fd_ < 0) throw NoTerminal{errno};
}

TerminalPrompt::~TerminalPrompt() { closeDescriptor(fd_); }

PrintPrompt::Answer TerminalPrompt::askToGoOn(std::string_view question) {
    writeAllTo(fd_, question);
    for (;;) {
        const std::optional<std::string> answer = readLine();
        if (!answer) return terminationSignal() == SIGINT ? Answer::Interrupted : Answer::Stop;
        if (answer->empty()) return Answer::Go;
        if ((*answer)[0] == 'q' || (*answer)[0] == 'Q') return Answer::Stop;
        writeAllTo(fd_, print_texts::theAnswers());
    }
}

bool TerminalPrompt::askYesOrNo(std::string_view question) {
    writeAllTo(fd_, question);
    const std::optional<std::string> answer = readLine();
    return answer && !answer->empty() && ((*answer)[0] == 'y' || (*answer)[0] == 'Y');
}

std::optional<std::string> TerminalPrompt::readLine() {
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

void SystemClock::pause(Clock::duration length) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(length).count();
    ::poll(nullptr, 0, static_cast<int>(milliseconds));  // a signal cuts it short
}

}  // namespace morvane

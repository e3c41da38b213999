#include "cli/terminal_prompt.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/print_texts.hpp"
#include "cli/setup_texts.hpp"
#include "cli/standard_error.hpp"
#include "errors/termination.hpp"
#include "files/file_system.hpp"

namespace morvane {

namespace {

// The write end of the prompt's wake pipe, for the signal handler.
volatile std::sig_atomic_t wakeWrite = -1;

void wakePrompt() noexcept {
    const char byte = 0;
    if (const int fd = wakeWrite; fd >= 0) (void)!::write(fd, &byte, 1);
}

}  // namespace

TerminalPrompt::TerminalPrompt() : fd_(openDevice("/dev/tty")) {
    if (fd_ < 0) throw NoTerminal{errno};
    // A signal that lands after the last look for one and before the read begins interrupts no
    // call: the handler's byte in this pipe ends the wait instead. Without the pipe, only that
    // narrow gap is lost.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = ends[0];
        wakeWrite = ends[1];
        setTerminationWake(&wakePrompt);
    }
}

TerminalPrompt::~TerminalPrompt() {
    if (wakeRead_ >= 0) {
        setTerminationWake(nullptr);
        closeDescriptor(wakeWrite);
        wakeWrite = -1;
        closeDescriptor(wakeRead_);
    }
    closeDescriptor(fd_);
}

PrintPrompt::Answer TerminalPrompt::askToGoOn(std::string_view question) {
    return goOn(question, print_texts::theAnswers());
}

PrintPrompt::Answer TerminalPrompt::askForPassTwo(std::string_view question) {
    return goOn(question, setup_texts::theAnswers());
}

PrintPrompt::Answer TerminalPrompt::goOn(std::string_view question, std::string_view reminder) {
    ask(question);
    for (;;) {
        const std::optional<std::string> answer = readLine();
        if (!answer) return terminationSignal() == SIGINT ? Answer::Interrupted : Answer::Stop;
        if (answer->empty()) return Answer::Go;
        if ((*answer)[0] == 'q' || (*answer)[0] == 'Q') return Answer::Stop;
        writeAllTo(fd_, reminder);
    }
}

PrintPrompt::Reply TerminalPrompt::askYesOrNo(std::string_view question) {
    ask(question);
    const std::optional<std::string> answer = readLine();
    if (!answer) return terminationSignal() == SIGINT ? Reply::Interrupted : Reply::No;
    return !answer->empty() && ((*answer)[0] == 'y' || (*answer)[0] == 'Y') ? Reply::Yes
                                                                            : Reply::No;
}

SetupPrompt::Choice TerminalPrompt::askChoice(std::string_view question,
                                              std::span<const std::string_view> choices) {
    ask(setup_texts::choiceQuestion(question, choices));
    for (;;) {
        const std::optional<std::string> answer = readLine();
        if (!answer) {
            return {terminationSignal() == SIGINT ? Answer::Interrupted : Answer::Stop, 0};
        }
        const std::size_t start = answer->find_first_not_of(' ');
        const std::size_t end = answer->find_last_not_of(' ');
        const std::string word =
            start == std::string::npos ? std::string() : answer->substr(start, end - start + 1);
        if (word == "q" || word == "Q") return {Answer::Stop, 0};
        if (word.size() == 1 && word[0] >= '1' &&
            static_cast<std::size_t>(word[0] - '0') <= choices.size())
            return {Answer::Go, static_cast<std::size_t>(word[0] - '1')};
        writeAllTo(fd_, setup_texts::theChoices(choices.size()));
    }
}

// An Enter pressed while a job was still going to the printer must not be taken for the go-ahead
// the moment the question appears: the stack has not been turned yet.
void TerminalPrompt::ask(std::string_view question) {
    discardTypedInput(fd_);
    writeAllTo(fd_, question);
}

std::optional<std::string> TerminalPrompt::readLine() {
    std::string line;
    for (;;) {
        // A signal that landed before the read began interrupts nothing: it is looked for first.
        if (terminationSignal() == SIGINT) {
            writeAllTo(fd_, "\n");
            return std::nullopt;
        }
        checkTermination();
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(waits, wakeRead_ >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (wakeRead_ >= 0 && waits[1].revents != 0) {
            char drained[64];
            while (::read(wakeRead_, drained, sizeof drained) > 0) {
            }
            continue;
        }
        char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        if (byte == '\n') return line;
        line += byte;
    }
}

void SystemClock::pause(Clock::duration length) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(length).count();
    ::poll(nullptr, 0, static_cast<int>(milliseconds));  // a signal cuts it short
}

// Digits alone name a sheet; anything else that is not q is asked again, so that a stray key
// never reprints the wrong sheets.
PrintPrompt::SheetsAnswer TerminalPrompt::askAboutSheets(std::string_view question,
                                                         std::uint64_t first, std::uint64_t last) {
    ask(question);
    for (;;) {
        const std::optional<std::string> answer = readLine();
        if (!answer)
            return {terminationSignal() == SIGINT ? Answer::Interrupted : Answer::Stop,
                    std::nullopt};
        const std::size_t start = answer->find_first_not_of(' ');
        const std::size_t end = answer->find_last_not_of(' ');
        const std::string word =
            start == std::string::npos ? std::string() : answer->substr(start, end - start + 1);
        if (word.empty()) return {Answer::Go, std::nullopt};
        if (word == "q" || word == "Q") return {Answer::Stop, std::nullopt};
        if (word.size() <= 19 && word.find_first_not_of("0123456789") == std::string::npos) {
            const std::uint64_t sheet = std::stoull(word);
            if (sheet >= first && sheet <= last) return {Answer::Go, sheet};
        }
        writeAllTo(fd_, print_texts::theSheetsAnswers(first, last));
    }
}

}  // namespace morvane

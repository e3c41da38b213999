#pragma once
// What --print and --setup need of the machine besides the print service: the terminal the user
// sits at, for the questions between the halves and about the test sheet, and the clock its waits
// go by.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/print_flow.hpp"
#include "cli/setup_prompt.hpp"

namespace morvane {

// There is no terminal to ask on: why /dev/tty could not be opened.
struct NoTerminal {
    int systemError;
};

// The terminal the user sits at, whatever standard input is: the questions are for a person.
// /dev/tty is opened through the files room's device open, as the program's other files are.
class TerminalPrompt final : public SetupPrompt {
public:
    TerminalPrompt();  // throws NoTerminal
    ~TerminalPrompt() override;
    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;

    Answer askToGoOn(std::string_view question) override;
    Reply askYesOrNo(std::string_view question) override;
    SheetsAnswer askAboutSheets(std::string_view question, std::uint64_t first,
                                std::uint64_t last) override;
    Answer askForPassTwo(std::string_view question) override;
    Choice askChoice(std::string_view question, std::span<const std::string_view> choices) override;

private:
    Answer goOn(std::string_view question, std::string_view reminder);
    // The question written once the keys typed before it are thrown away.
    void ask(std::string_view question);
    // A line as the terminal's own line editing gives it; nothing at its end or at Ctrl-C (one
    // that came before the read too). A signal other than Ctrl-C ends the program from here.
    std::optional<std::string> readLine();

    int fd_;
    int wakeRead_ = -1;  // the read end of the wake pipe; -1 without one
};

class SystemClock final : public PrintClock {
public:
    Clock::time_point now() override { return Clock::now(); }
    void pause(Clock::duration length) override;
};

}  // namespace morvane

#pragma once
// The questions of --setup: those of --print, and one with a few choices, answered by number.

#include <cstddef>
#include <span>
#include <string_view>

#include "cli/print_flow.hpp"

namespace morvane {

class SetupPrompt : public PrintPrompt {
public:
    struct Choice {
        Answer answer = Answer::Stop;  // Go: one was chosen
        std::size_t index = 0;         // of the choice, from 0
    };
    // As askToGoOn, for the Enter between the test sheet's passes: an answer that is neither
    // gets that question's own reminder.
    virtual Answer askForPassTwo(std::string_view question) = 0;
    // Only keys pressed once the question is shown answer it. A choice's number and Enter
    // chooses it; q (or the end of input): Stop; Ctrl-C: Interrupted.
    virtual Choice askChoice(std::string_view question,
                             std::span<const std::string_view> choices) = 0;
};

}  // namespace morvane

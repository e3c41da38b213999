#pragma once
// Asking the user a question: the prompt, one edited line, the answer taken apart, and
// "Redo from start" until the line holds exactly one answer. Also the no-wait key poll.

#include <functional>
#include <string>
#include <string_view>

#include "input/answer_parser.hpp"
#include "input/answers.hpp"

namespace morvane {

class Keyboard;
class TextScreen;
class Tunes;

class PromptedInput : public Answers {
public:
    using AnswerParser = std::function<AnswerVerdict(std::string_view line)>;

    PromptedInput(TextScreen& screen, Keyboard& keyboard, Tunes& tunes,
                  AnswerParser parser = takeAnswerApart);

    std::string readAnswer(std::string_view prompt, bool questionMark) override;
    std::string pollKey() override;

private:
    bool takeApart(const std::string& line, std::string& answer);

    TextScreen& screen_;
    Keyboard& keyboard_;
    Tunes& tunes_;
    AnswerParser parser_;
};

}  // namespace morvane

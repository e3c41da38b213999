#pragma once
// Taking a typed line apart into the one answer it must hold. Pure: no screen, no keyboard.

#include <string>
#include <string_view>

namespace morvane {

struct AnswerVerdict {
    // True when the line holds more than one answer (a comma outside quotes, text after a closing
    // quote): the question is asked again.
    bool redo = false;
    std::string answer;  // meaningful only when !redo
    friend bool operator==(const AnswerVerdict&, const AnswerVerdict&) = default;
};

// Blanks, tabs and line feeds around the answer are skipped; an answer in double quotes keeps
// its blanks and commas, and runs to the end of the line when the closing quote is missing; an
// unquoted answer ends at the first comma and loses its trailing blanks (code 32 only).
AnswerVerdict takeAnswerApart(std::string_view line);

}  // namespace morvane

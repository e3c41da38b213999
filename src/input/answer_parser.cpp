/*
 * Cuts one typed line into a single answer: a cursor steps past leading space, then past a quoted
 * or unquoted answer, and whatever remains after it decides whether the line is rejected.
 */
#include "input/answer_parser.hpp"

namespace morvane {

namespace {

bool isSeparatorSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skipSpaces(std::string_view line, std::size_t at) {
    while (at < line.size() && isSeparatorSpace(line[at])) ++at;
    return at;
}

}  // namespace

AnswerVerdict takeAnswerApart(std::string_view line) {
    AnswerVerdict verdict;
    std::size_t at = skipSpaces(line, 0);

    if (at < line.size() && line[at] == '"') {
        const std::size_t opening = at + 1;
        const std::size_t closing = line.find('"', opening);
        if (closing == std::string_view::npos) {
            verdict.answer.assign(line.substr(opening));
            at = line.size();
        } else {
            verdict.answer.assign(line.substr(opening, closing - opening));
            at = closing + 1;
        }
    } else {
        std::size_t end = line.find(',', at);
        if (end == std::string_view::npos) end = line.size();
        std::string_view answer = line.substr(at, end - at);
        while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
        verdict.answer.assign(answer);
        // The cursor stays on the comma, not past it, so the check below rejects even "a," with
        // nothing after it.
        at = end;
    }

    // An empty or all-blank line passes, with an empty answer.
    if (skipSpaces(line, at) != line.size()) {
        verdict.redo = true;
        verdict.answer.clear();
    }
    return verdict;
}

}  // namespace morvane

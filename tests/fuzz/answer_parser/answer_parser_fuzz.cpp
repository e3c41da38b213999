// The answer parser against a model of its rules written separately, one character at a time:
// skip blanks, tabs and line feeds; a quoted answer runs to the next double quote (or the end of
// the line); an unquoted one to the first comma, less its trailing blanks; then only blanks, tabs
// and line feeds may be left, else the question is asked again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/answer_parser.hpp"

namespace {

struct Expected {
    bool redo = false;
    std::string answer;
};

Expected model(std::string_view line) {
    enum class Phase { Before, Quoted, Unquoted, After };
    Phase phase = Phase::Before;
    Expected expected;
    std::string blanksHeld;  // blanks inside an unquoted answer, kept only if more text follows
    for (const char c : line) {
        const bool space = c == ' ' || c == '\t' || c == '\n';
        switch (phase) {
            case Phase::Before:
                if (space) break;
                if (c == '"') {
                    phase = Phase::Quoted;
                } else if (c == ',') {
                    return {true, {}};
                } else {
                    phase = Phase::Unquoted;
                    expected.answer += c;
                }
                break;
            case Phase::Quoted:
                if (c == '"') {
                    phase = Phase::After;
                } else {
                    expected.answer += c;
                }
                break;
            case Phase::Unquoted:
                if (c == ',') return {true, {}};
                if (c == ' ') {
                    blanksHeld += c;
                } else {
                    expected.answer += blanksHeld;
                    blanksHeld.clear();
                    expected.answer += c;
                }
                break;
            case Phase::After:
                if (!space) return {true, {}};
                break;
        }
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const morvane::AnswerVerdict verdict = morvane::takeAnswerApart(line);
    const Expected expected = model(line);
    if (verdict.redo != expected.redo) std::abort();
    if (!verdict.redo && verdict.answer != expected.answer) std::abort();
    return 0;
}

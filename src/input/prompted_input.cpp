#include "input/prompted_input.hpp"

#include <new>

#include "errors/error_numbers.hpp"
#include "errors/message_table.hpp"
#include "errors/program_end.hpp"
#include "input/keyboard.hpp"
#include "input/line_editor.hpp"
#include "screen/text_screen.hpp"

namespace morvane {

PromptedInput::PromptedInput(TextScreen& screen, Keyboard& keyboard, Tunes& tunes,
                             AnswerParser parser)
    : screen_(screen), keyboard_(keyboard), tunes_(tunes), parser_(std::move(parser)) {}

std::string PromptedInput::readAnswer(std::string_view prompt, bool questionMark) {
    for (;;) {
        screen_.putText(prompt);
        if (questionMark) screen_.putText("? ");
        LineEditor editor(screen_, keyboard_, tunes_);
        const std::string line = editor.edit();
        // From the row the cursor stood on when Enter was pressed, not from the line's last row.
        screen_.endLine();

        std::string answer;
        if (takeApart(line, answer)) return answer;

        screen_.endLine();
        screen_.putText(messageText(message::kRedoFromStart));
        screen_.endLine();
    }
}

// False when the question must be asked again. An error while the line is taken apart does not
// end the program: its message is shown and the question asked again.
bool PromptedInput::takeApart(const std::string& line, std::string& answer) {
    try {
        AnswerVerdict verdict;
        try {
            verdict = parser_(line);
        } catch (const std::bad_alloc&) {
            raiseError(error::kOutOfStringSpace);
        }
        if (verdict.redo) return false;
        answer = std::move(verdict.answer);
        return true;
    } catch (const ProgramEnd& end) {
        if (end.way() != ProgramEnd::Way::Error || end.code() >= message::kFirstFatal) throw;
        screen_.endLine();
        screen_.putText(messageText(end.code()));
        return false;
    }
}

std::string PromptedInput::pollKey() {
    for (;;) {
        const KeyEvent event = keyboard_.keyPoll();
        switch (event.kind) {
            case KeyEvent::Kind::None: return {};
            case KeyEvent::Kind::EndOfInput: endProgram();
            case KeyEvent::Kind::Key: break;
        }
        const Key key = event.key;
        if (!key.extended()) return std::string(1, static_cast<char>(key.code));
        if (key.scan == scan::kUnknown || key.scan == scan::kRefusedCharacter) continue;
        return std::string{'\0', static_cast<char>(key.scan)};
    }
}

}  // namespace morvane

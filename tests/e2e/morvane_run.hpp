#pragma once
// What the end-to-end tests share: the program's texts as the user sees them (UTF-8, as the
// terminal shows code page 437), the steps that lead to each screen, and the checks that every
// end must pass.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/terminal_session.hpp"

namespace morvane::e2e {

namespace shown {
inline const std::string continuePrompt = "Press  \u00AB\u2500\u2500\u2500\u2518  To Continue";
inline const std::string documentPrompt = "Filename to process: (include drive path)? ";
inline const std::string oddPrompt = "Name for file to contain odd pages:? ";
inline const std::string evenPrompt = "Name for file to contain even pages:? ";
inline const std::string redo = "Redo from start";
inline const std::string keyWait = "Hit any key to return to system";
inline const std::string userBreak = "*Break*";
inline const std::string reportMiddle = " in module MORVANE  at address ";
inline const std::string requestHeading = " MORVANE  v1.1  By TARNWICK";
inline const std::string requestLine =
    " Permits printing of DOCuments on two sides, thus conserving paper. ";
}  // namespace shown

namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view ctrlC = "\x03";
inline constexpr std::string_view home = "\x1b[H";
}  // namespace keys

// Checks that a run of cells shows `utf8` in the colours given (PC numbers); the foreground of
// a blank is not looked at.
::testing::AssertionResult showsRun(const TerminalSession& term, int row, int column,
                                    const std::string& utf8, int foreground, int background);
// Checks that every cell of the rows has the background given.
::testing::AssertionResult rowsHaveBackground(const TerminalSession& term, int firstRow,
                                              int lastRow, int background);

// The continue prompt is up and waits for a key.
bool reachContinuePrompt(TerminalSession& term);
// From the start to the document prompt, waiting for its answer.
bool reachDocumentPrompt(TerminalSession& term);
// The prompt on `row` from `column` is shown and the visible cursor waits after it.
bool waitForPrompt(TerminalSession& term, int row, int column, const std::string& prompt);
// From the start, the three names typed, each once its question waits for it.
bool answerQuestions(TerminalSession& term, const std::string& document, const std::string& odd,
                     const std::string& even);

// After every end: the terminal's modes as before the start, the cursor shown, colours reset.
void expectTerminalPutBack(const TerminalSession& term);

// The exit status a shell sees, or -1 while the program still runs.
int finalStatus(TerminalSession& term);

// Whether the row holds a report line: the message, the module, the location.
bool showsReport(const TerminalSession& term, int row, const std::string& message);
// The message of the report line on the row, if the row holds one.
std::optional<std::string> reportAt(const TerminalSession& term, int row);
// The rows that show the text somewhere.
std::vector<int> rowsShowing(const TerminalSession& term, const std::string& utf8);

// Ends the key-wait prompt. Keys typed during its pause are discarded, so one key is typed
// again each time the program is still waiting after a while.
bool pressKeyUntilEnded(TerminalSession& term);

// The odd-page and even-page files that a byte-at-a-time split of the bytes makes.
std::pair<std::string, std::string> splitOf(std::string_view document);

}  // namespace morvane::e2e

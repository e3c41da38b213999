/*
 * Drives a program in an emulated terminal from screen to screen and checks what its cells, cursor
 * and modes show. The steps nest: answerQuestions passes through reachDocumentPrompt, and that
 * through reachContinuePrompt, so each needs a session still on its way to the first prompt.
 * Nothing is kept between calls but the TerminalSession handed in, whose rows and columns count
 * from 1. The steps and lookups return their outcome for the caller to assert, while
 * expectTerminalPutBack records its failures itself.
 */
#include "e2e/morvane_run.hpp"

#include <sys/syscall.h>
#include <vterm.h>

#include <fstream>
#include <regex>

namespace morvane::e2e {
namespace {

std::size_t cellCount(const std::string& utf8) {
    std::size_t cells = 0;
    for (unsigned char c : utf8) cells += (c & 0xC0) != 0x80 ? 1 : 0;
    return cells;
}

}  // namespace

::testing::AssertionResult showsRun(const TerminalSession& term, int row, int column,
                                    const std::string& utf8, int foreground, int background) {
    const int cells = static_cast<int>(cellCount(utf8));
    const std::string shownText = term.text(row, column, cells);
    if (shownText != utf8) {
        return ::testing::AssertionFailure()
               << "row " << row << " from column " << column << " shows \"" << shownText
               << "\", expected \"" << utf8 << "\"";
    }
    for (int c = column; c < column + cells; ++c) {
        const ScreenCell cell = term.cell(row, c);
        // A blank shows only its background, so its foreground is nobody's business.
        const bool foregroundShows = cell.glyph != U' ';
        // The background is compared for blanks too, so a gap in the wrong colour still fails.
        if ((foregroundShows && cell.foregroundNumber() != foreground) ||
            cell.backgroundNumber() != background) {
            return ::testing::AssertionFailure()
                   << "row " << row << " column " << c << " is " << cell.foregroundNumber()
                   << " on " << cell.backgroundNumber() << ", expected " << foreground << " on "
                   << background;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult rowsHaveBackground(const TerminalSession& term, int firstRow,
                                              int lastRow, int background) {
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 1; c <= term.columns(); ++c) {
            const int shownBackground = term.cell(r, c).backgroundNumber();
            if (shownBackground != background) {
                return ::testing::AssertionFailure()
                       << "row " << r << " column " << c << " has background " << shownBackground
                       << ", expected " << background;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

bool waitForPrompt(TerminalSession& term, int row, int column, const std::string& prompt) {
    // Cells, not bytes, place the cursor: the continue prompt has 25 cells in 34 bytes, so from
    // column 26 the cursor must stand at 51.
    const int after = column + static_cast<int>(cellCount(prompt));
    return term.waitFor([&] {
        // The text alone may be drawn before the program is ready for an answer; the visible
        // cursor right behind it is taken as the sign that it waits.
        return term.text(row, column, static_cast<int>(cellCount(prompt))) == prompt &&
               term.cursorRow() == row && term.cursorColumn() == after && term.cursorVisible();
    });
}

bool reachContinuePrompt(TerminalSession& term) {
    return waitForPrompt(term, 23, 26, shown::continuePrompt);
}

bool reachDocumentPrompt(TerminalSession& term) {
    if (!reachContinuePrompt(term)) return false;
    term.type(keys::enter);
    return waitForPrompt(term, 12, 1, shown::documentPrompt);
}

bool answerQuestions(TerminalSession& term, const std::string& document, const std::string& odd,
                     const std::string& even) {
    if (!reachDocumentPrompt(term)) return false;
    term.type(document + "\r");
    if (!waitForPrompt(term, 15, 10, shown::oddPrompt)) return false;
    term.type(odd + "\r");
    if (!waitForPrompt(term, 17, 9, shown::evenPrompt)) return false;
    // Returns without waiting for the effect of the last answer; the caller waits for the end or
    // for a screen.
    term.type(even + "\r");
    return true;
}

void expectTerminalPutBack(const TerminalSession& term) {
    EXPECT_EQ(term.modeDifferences(), "") << "the terminal's modes were not put back";
    EXPECT_TRUE(term.cursorVisible()) << "the cursor was left hidden\n" << term.dump();
    EXPECT_TRUE(term.penIsReset()) << "colours or attributes were left set";
    // The emulator starts with, and reports, a block cursor: the shape the user had.
    EXPECT_EQ(term.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK)
        << "the cursor shape was not put back";
}

// No shell status is -1, so a program that has not ended fails a comparison with any expected
// status.
int finalStatus(TerminalSession& term) {
    auto status = term.waitForExit();
    return status ? shellStatus(*status) : -1;
}

std::optional<std::string> reportAt(const TerminalSession& term, int row) {
    // The whole row must match, with only blanks allowed after the address. For "Out of memory in
    // module MORVANE  at address 0000:0000" the group yields "Out of memory".
    static const std::regex report("(.+) in module MORVANE  at address [0-9A-F]{4}:[0-9A-F]{4} *");
    const std::string line = term.rowText(row);
    std::smatch match;
    if (!std::regex_match(line, match, report)) return std::nullopt;
    return match[1].str();
}

bool showsReport(const TerminalSession& term, int row, const std::string& message) {
    // An empty optional equals no string, so a row without a report gives false.
    return reportAt(term, row) == message;
}

// Rows come from top to bottom, each at most once; text that wraps onto the next row is not found.
std::vector<int> rowsShowing(const TerminalSession& term, const std::string& utf8) {
    std::vector<int> rows;
    for (int r = 1; r <= term.rows(); ++r) {
        if (term.rowText(r).find(utf8) != std::string::npos) rows.push_back(r);
    }
    return rows;
}

bool pressKeyUntilEnded(TerminalSession& term) {
    // A wrapper that execs the program is the program; one that forks has it as its child.
    const pid_t program = term.programPid() > 0 ? term.programPid() : term.pid();
    const std::string path = "/proc/" + std::to_string(program) + "/syscall";
    // Reading ahead one byte covers both a file that cannot be opened and one that opens but
    // yields nothing.
    if (std::ifstream(path).peek() == std::ifstream::traits_type::eof()) {
        // Where the process cannot be looked at, a key is typed again until one counts.
        const auto deadline = std::chrono::steady_clock::now() + generousWait;
        while (std::chrono::steady_clock::now() < deadline) {
            term.type("k");
            if (term.waitFor([&] { return term.ended(); }, std::chrono::milliseconds(750)))
                return true;
        }
        return false;
    }
    // The pause sleeps in nanosleep; past it, and past the discard, the program waits for the
    // key in poll(2). The main thread's current system call says which.
    const auto waitingForTheKey = [&] {
        // Opened afresh at each poll, because a stream already read would not show the present
        // call. A thread that is not blocked has the word "running" here, which fails the
        // extraction, hence the test of the stream as well.
        std::ifstream in(path);
        long number = -1;
        in >> number;
        return in && number == SYS_poll;
    };
    if (!term.waitFor([&] { return term.ended() || waitingForTheKey(); })) return false;
    if (term.ended()) return false;  // it did not wait for the key at all
    term.type("k");
    return term.waitFor([&] { return term.ended(); });
}

std::pair<std::string, std::string> splitOf(std::string_view document) {
    std::pair<std::string, std::string> files;
    bool odd = true;
    for (char byte : document) {
        (odd ? files.first : files.second) += byte;
        // Switched after the byte is stored, so a form feed stays with the page it ends:
        // "one\ftwo\fthree" gives "one\fthree" and "two\f". Without a form feed everything lands
        // in the first file.
        if (byte == '\f') odd = !odd;
    }
    return files;
}

}  // namespace morvane::e2e

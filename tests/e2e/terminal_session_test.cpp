// The harness itself, checked against a shell whose output is known byte for byte.
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include "e2e/terminal_session.hpp"

namespace morvane::e2e {
namespace {

// The script runs through sh -c on the default 25 by 80 screen. A script that ends in "read x"
// stays alive, screen intact, until the test types a line.
Launch shell(const std::string& script) {
    Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", script};
    return launch;
}

TEST(TerminalSession, ReadsGlyphsColoursAndBlinkAtTheirCells) {
    TerminalSession term(
        shell(R"(printf '\033[2J\033[2;10H\033[38;2;255;255;85;48;2;170;0;0m\342\225\224X)"
              R"(\033[0m\033[3;1H\033[34;41mY\033[0m\033[3;80H\033[5;97;40mZ\033[0m'; read x)"));
    // Z is the last glyph the script prints, so once it shows, the cells before it have been drawn
    // and can be checked without another wait.
    ASSERT_TRUE(term.waitForText(3, 80, "Z")) << term.dump();

    struct Expected {
        int row, column;
        char32_t glyph;
        int foreground, background;
        bool blink;
    };
    // The last sequence of numbers in the script shows the reordering: code 34 picks ANSI colour
    // 4, which is PC colour 1, and code 41 picks ANSI colour 1, which is PC colour 4.
    const Expected cases[] = {
        {2, 10, U'\u2554', 14, 4, false},  // 24-bit colours matched to the PC palette
        {2, 11, U'X', 14, 4, false},
        {3, 1, U'Y', 1, 4, false},  // ANSI blue and red, numbered the PC's way
        {3, 80, U'Z', 15, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        ScreenCell cell = term.cell(c.row, c.column);
        EXPECT_EQ(cell.glyph, c.glyph);
        EXPECT_EQ(cell.foregroundNumber(), c.foreground);
        EXPECT_EQ(cell.backgroundNumber(), c.background);
        EXPECT_EQ(cell.blink, c.blink);
    }
    // Cells the shell never coloured have the terminal's own colours, which are no PC colour.
    EXPECT_EQ(term.cell(10, 10).backgroundNumber(), -1);
    EXPECT_TRUE(term.rowIsBlank(12));
    // The return completes the shell's read. That is the script's last command, so its success
    // becomes the exit status 0 checked below.
    term.type("\r");
    auto status = term.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(shellStatus(*status), 0);
}

TEST(TerminalSession, FollowsTheCursorItsVisibilityAndShape) {
    TerminalSession term(shell(R"(printf '\033[?25l\033[4 q\033[5;7H'; read x; )"
                               R"(printf '\033[?25h\033[2 q'; read y; exit 3)"));
    // The session starts with the cursor taken as visible, so seeing it hidden proves that the
    // first escape sequence was processed.
    ASSERT_TRUE(term.waitFor([&] { return !term.cursorVisible(); })) << term.dump();
    // The move to row 5, column 7 comes last in the printf. Once the cursor is there, the shape
    // sequence before it has been handled too, and the shape can be read at once.
    ASSERT_TRUE(term.waitForCursor(5, 7)) << term.dump();
    EXPECT_EQ(term.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    term.type("\r");
    ASSERT_TRUE(term.waitFor([&] { return term.cursorVisible(); })) << term.dump();
    EXPECT_EQ(term.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
    term.type("\r");
    auto status = term.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(shellStatus(*status), 3);
}

// A program that asks the terminal something gets the answer a terminal gives.
TEST(TerminalSession, CountsBells) {
    TerminalSession term(shell(R"(printf 'a\007b\007'; read x)"));
    // The second bell follows the b, so a count of two also means both letters are on the screen.
    // A bell takes up no cell, hence "ab" in adjacent columns.
    ASSERT_TRUE(term.waitFor([&] { return term.bells() == 2; })) << term.dump();
    EXPECT_EQ(term.text(1, 1, 2), "ab");
}

TEST(TerminalSession, AnswersTerminalQueries) {
    struct Query {
        const char* name;
        const char* request;     // printf format
        const char* replyStart;  // the first five bytes of the answer
    };
    // The requests pass through the shell's printf inside single quotes: $q is not expanded, and
    // the doubled backslash becomes the one that ends the status string request. The cursor query
    // first moves to row 3, column 9, so that its answer is known.
    const Query queries[] = {
        {"primary device attributes", R"(\033[c)", "\x1b[?1;"},
        {"cursor position", R"(\033[3;9H\033[6n)", "\x1b[3;9"},
        {"cursor shape status string", R"(\033P$q q\033\\)", "\x1bP1$r"},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.name);
        // Raw mode so that a reply without a line end is read; the reply ends in a letter.
        TerminalSession term(shell(std::string("saved=$(stty -g); stty raw -echo; printf '") +
                                   q.request +
                                   "'; dd bs=1 count=5 of=reply 2>/dev/null; stty \"$saved\""));
        // This wait also keeps the exchange going: dd blocks until five reply bytes have arrived,
        // so without an answer the shell would not end and the wait would time out.
        auto status = term.waitForExit();
        ASSERT_TRUE(status) << term.dump();
        auto reply = term.readFile("reply");
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, q.replyStart);
        // The script put the saved modes back after its raw spell, so the query must leave no
        // trace in them.
        EXPECT_EQ(term.modeDifferences(), "");
    }
}

TEST(TerminalSession, ToldModesLeftChangedFromModesPutBack) {
    {
        // Waiting for the exit first makes sure stty has done its work. The modes belong to the
        // terminal, so they can still be compared after the shell is gone.
        TerminalSession term(shell("stty raw -echo -ixon"));
        ASSERT_TRUE(term.waitForExit());
        EXPECT_NE(term.modeDifferences(), "");
    }
    {
        TerminalSession term(shell(R"(saved=$(stty -g); stty raw -echo -ixon; stty "$saved")"));
        ASSERT_TRUE(term.waitForExit());
        EXPECT_EQ(term.modeDifferences(), "");
    }
}

TEST(TerminalSession, ReportsSignalDeathAsAShellWould) {
    TerminalSession term(shell("printf ready; read x"));
    // The text proves that the shell is running the script and not still being started, so the
    // signal ends the shell itself while it waits in read.
    ASSERT_TRUE(term.waitForText(1, 1, "ready")) << term.dump();
    term.sendSignal(SIGTERM);
    auto status = term.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    // SIGTERM is 15, so the expected status is 143.
    EXPECT_EQ(shellStatus(*status), 128 + SIGTERM);
}

TEST(TerminalSession, GivesTheProgramItsEnvironmentAndWorkingDirectory) {
    Launch launch = shell(R"(printf '%s|%s|%s|%s|' "$TERM" "$MORVANE_SOUND" "$EXTRA" "$PWD")");
    launch.environment["EXTRA"] = "given";
    TerminalSession term(launch);
    ASSERT_TRUE(term.waitForExit());
    std::string expected = "xterm-256color|off|given|" + term.directory().string() + "|";
    // The row comes back padded to 80 columns, so just its start is compared. The fixed part takes
    // 25 characters and the closing bar one, which leaves room for a directory path of at most 54.
    EXPECT_EQ(term.rowText(1).substr(0, expected.size()), expected) << term.dump();
}

TEST(TerminalSession, RedirectsStandardInputFromAFileOrAPipe) {
    {
        // cat runs until its input ends, so "[end]" behind the contents shows that the program saw
        // the end of the file as well as its bytes.
        Launch fromFile = shell("cat; printf '[end]'");
        fromFile.files["keys"] = "filed";
        fromFile.standardInputFile = "keys";
        TerminalSession term(fromFile);
        ASSERT_TRUE(term.waitForText(1, 1, "filed[end]")) << term.dump();
        ASSERT_TRUE(term.waitForExit());
    }
    Launch fromPipe = shell("cat; printf '[end]'");
    fromPipe.standardInputPipe = true;
    TerminalSession term(fromPipe);
    term.writeStandardInput("piped");
    // cat would go on waiting for input while the pipe's writing end is open; closing it is what
    // lets "[end]" appear.
    term.closeStandardInput();
    ASSERT_TRUE(term.waitForText(1, 1, "piped[end]")) << term.dump();
    ASSERT_TRUE(term.waitForExit());
}

TEST(TerminalSession, RedirectsStandardOutputIntoAFile) {
    // Opening /dev/tty works only if the pseudo-terminal is the program's controlling terminal, so
    // this also checks that redirecting the output does not cost the program its terminal.
    Launch launch = shell(R"(printf 'to the file\r\n'; printf 'on screen' >/dev/tty)");
    launch.standardOutputFile = "out";
    TerminalSession term(launch);
    auto status = term.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(term.readFile("out"), "to the file\r\n");
    EXPECT_EQ(term.rowText(1).substr(0, 9), "on screen") << term.dump();
}

TEST(TerminalSession, ResizesTheTerminalAndTellsTheProgram) {
    // The trap is set before the first size is printed, so "24 79" on the screen means a resize
    // will be noticed. The shell runs the trap after the current sleep ends, which can take up to
    // a second.
    Launch launch =
        shell(R"(trap 'stty size; exit 0' WINCH; stty size; while :; do sleep 1; done)");
    // This size differs from the launch defaults and from the later 25 by 80, so neither could
    // pass for it by chance.
    launch.rows = 24;
    launch.columns = 79;
    TerminalSession term(launch);
    ASSERT_TRUE(term.waitForText(1, 1, "24 79")) << term.dump();
    term.resize(25, 80);
    ASSERT_TRUE(term.waitForText(2, 1, "25 80")) << term.dump();
    EXPECT_EQ(term.rows(), 25);
    EXPECT_EQ(term.columns(), 80);
    ASSERT_TRUE(term.waitForExit());
}

TEST(TerminalSession, StopsWaitingOnceTheProgramHasEnded) {
    TerminalSession term(shell("exit 0"));
    // The text cannot appear, so the wait has to give up because the shell ended, not by using up
    // the time-out.
    EXPECT_FALSE(term.waitForText(1, 1, "never shown"));
    EXPECT_TRUE(term.ended());
}

}  // namespace
}  // namespace morvane::e2e

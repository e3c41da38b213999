// The real binary at its start and with its standard streams where a user may put them: a
// console that cannot be set up, a report into a closed pipe, a file-size limit, and the sound
// chosen with nothing in the environment.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/morvane_run.hpp"
#include "e2e/strace_faults.hpp"

namespace morvane::e2e {
namespace {

// Runs the program with no terminal at all (a session of its own), standard input from
// /dev/null and standard output into `output`; returns its wait status.
int runWithoutTerminal(int output) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::setsid();
        const int nothing = ::open("/dev/null", O_RDWR);
        if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(nothing, 2) < 0)
            ::_exit(126);
        char program[] = MORVANE_BINARY;
        char* argv[] = {program, nullptr};
        char path[] = "PATH=/usr/bin:/bin";
        char sound[] = "MORVANE_SOUND=off";
        char* envp[] = {path, sound, nullptr};
        ::execve(program, argv, envp);
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return status;
}

// Without a terminal and without input the continue prompt meets the end of its input: a
// report, then the end steps.
TEST(ClosedStandardOutput, AReportIntoAClosedPipeIsIgnoredAndTheEndGoesOn) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        // Read in full first, so that the report is known to be there to write.
        const int status = runWithoutTerminal(ends[1]);
        ::close(ends[1]);
        std::string report;
        char buffer[256];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(n));
        ::close(ends[0]);
        ASSERT_TRUE(WIFEXITED(status)) << describeStatus(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(report, "\r\nInput past end of file" + shown::reportMiddle + "1F4A:005E\r\n");
    }
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);  // nobody will ever read: every write of the report fails
    const int status = runWithoutTerminal(ends[1]);
    ::close(ends[1]);
    ASSERT_TRUE(WIFEXITED(status)) << describeStatus(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The terminal exists but cannot be opened: the start-up failure's message alone, at once, and
// status 0, with the terminal as it was.
TEST(StartUpFailure, AConsoleThatCannotBeSetUpEndsWithItsMessageAndStatusZero) {
    MORVANE_NEEDS_STRACE();
    Launch launch = morvane();
    launch.wrapper = {kStrace,
                      "-f",
                      "-qq",
                      "-o",
                      "/dev/null",
                      "-P",
                      "/dev/tty",
                      "-e",
                      "trace=openat",
                      "-e",
                      "inject=openat:error=EACCES"};
    TerminalSession term(launch);
    const auto status = term.waitForExit();
    ASSERT_TRUE(status) << term.dump();
    EXPECT_EQ(shellStatus(*status), 0) << term.dump();
    const std::string message = "Error during runtime initialization";
    // A line end and the message, nothing after it; nothing else was sent to the terminal.
    EXPECT_EQ(term.text(2, 1, 80), message + std::string(80 - message.size(), ' ')) << term.dump();
    EXPECT_EQ(term.cursorRow(), 2);
    EXPECT_EQ(term.cursorColumn(), 36);
    std::string sent = term.transcript();
    std::erase(sent, '\r');  // the terminal's own output processing adds one before each line feed
    EXPECT_EQ(sent, "\n" + message);
    EXPECT_EQ(term.modeDifferences(), "");
}

// A write past the user's file-size limit fails as a write and is reported like any other; it
// does not kill the program.
TEST(FileSizeLimit, AWritePastItIsReportedAndTheProgramEndsAsUsual) {
    Launch launch = morvane();
    launch.wrapper = {"/usr/bin/prlimit", "--fsize=4096"};
    launch.files["doc.prn"] = std::string(10000, 'a') + "\f" + std::string(100, 'b');
    TerminalSession term(launch);
    ASSERT_TRUE(answerQuestions(term, "doc.prn", "odd.prn", "even.prn")) << term.dump();
    ASSERT_TRUE(term.waitFor([&] { return !rowsShowing(term, shown::keyWait).empty(); }))
        << describeStatus(term.waitForExit(std::chrono::milliseconds(0))) << "\n"
        << term.dump();
    const auto reports = rowsShowing(term, shown::reportMiddle);
    ASSERT_EQ(reports.size(), 1u) << term.dump();
    EXPECT_TRUE(showsReport(term, reports[0], "Bad record number")) << term.dump();
    EXPECT_TRUE(pressKeyUntilEnded(term)) << term.dump();
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    expectTerminalPutBack(term);
}

// What a user gets who has never heard of MORVANE_SOUND: the program chooses by itself, plays
// its tunes and says nothing about sound devices on the screen.
TEST(DefaultSound, WithMorvaneSoundUnsetTheProgramRunsAsUsual) {
    Launch launch = morvane();
    launch.wrapper = {"/usr/bin/env", "-u", "MORVANE_SOUND"};
    TerminalSession term(launch);
    // Both tunes have been played by the time the document prompt waits.
    ASSERT_TRUE(reachDocumentPrompt(term)) << term.dump();
    term.type("NONE\r");
    EXPECT_EQ(finalStatus(term), 0) << term.dump();
    for (const char* noise : {"ALSA", "alsa"})
        EXPECT_TRUE(rowsShowing(term, noise).empty()) << noise << "\n" << term.dump();
    expectTerminalPutBack(term);
}

}  // namespace
}  // namespace morvane::e2e

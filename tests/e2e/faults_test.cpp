// Ends that hold when the machine misbehaves: input that never ends, system calls that fail,
// and a terminal that does not take what it is sent.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "e2e/morvane_run.hpp"
#include "e2e/strace_faults.hpp"

namespace morvane::e2e {
namespace {

// How many bytes the process has read so far, as the system counts them.
long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

struct EndlessInput {
    const char* name;
    enum class Source { Zeros, Yes, ZerosWithoutTerminal } source;
    int signal;
};
void PrintTo(const EndlessInput& c, std::ostream* out) { *out << c.name; }

Launch launchReading(EndlessInput::Source source) {
    Launch launch = morvane();
    switch (source) {
        case EndlessInput::Source::Zeros: launch.standardInputFile = "/dev/zero"; break;
        case EndlessInput::Source::ZerosWithoutTerminal:
            // A session of its own has no controlling terminal: the screen lives in memory only.
            launch.standardInputFile = "/dev/zero";
            launch.wrapper = {"/usr/bin/setsid", "-w"};
            break;
        case EndlessInput::Source::Yes:
            launch.arguments = {"-c", "exec \"$0\" < <(exec yes)", launch.program};
            launch.program = "/bin/bash";
            break;
    }
    return launch;
}

class EndlessRedirectedInput : public ::testing::TestWithParam<EndlessInput> {};

// Every byte is a key that the editor takes or beeps at, so no read is ever interrupted or
// waits; the signal must be noticed all the same.
TEST_P(EndlessRedirectedInput, EndsAtASignalWithItsNumber) {
    const EndlessInput& c = GetParam();
    TerminalSession term(launchReading(c.source));
    pid_t program = -1;
    ASSERT_TRUE(term.waitFor([&] { return (program = term.programPid()) > 0; }));
    // Well into its input: the handlers are in place and the keys are being read.
    ASSERT_TRUE(term.waitFor([&] { return bytesRead(program) > 100000; })) << term.dump();
    term.sendSignal(c.signal);
    EXPECT_EQ(finalStatus(term), 128 + c.signal) << term.dump();
    EXPECT_TRUE(rowsShowing(term, " in module MORVANE ").empty()) << term.dump();
    expectTerminalPutBack(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sources, EndlessRedirectedInput,
    ::testing::Values(
        EndlessInput{"zeros_terminate", EndlessInput::Source::Zeros, SIGTERM},
        EndlessInput{"zeros_hang_up", EndlessInput::Source::Zeros, SIGHUP},
        EndlessInput{"zeros_interrupt", EndlessInput::Source::Zeros, SIGINT},
        EndlessInput{"zeros_without_terminal_terminate",
                     EndlessInput::Source::ZerosWithoutTerminal, SIGTERM},
        EndlessInput{"yes_terminate", EndlessInput::Source::Yes, SIGTERM},
        EndlessInput{"yes_interrupt", EndlessInput::Source::Yes, SIGINT}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// The key flush after the continue prompt takes only what the pipe holds: the answers written
// later are the answers to the questions.
TEST(PipedInput, KeysWrittenAfterTheFlushAnswerTheQuestions) {
    Launch launch = morvane();
    launch.standardInputPipe = true;
    TerminalSession term(launch);
    term.writeStandardInput("\r");
    const bool asked = waitForPrompt(term, 12, 1, shown::documentPrompt);
    term.writeStandardInput("doc\rodd\reven\r");
    term.closeStandardInput();
    ASSERT_TRUE(asked) << "the flush waited for more of the pipe\n" << term.dump();
    ASSERT_EQ(finalStatus(term), 0) << term.dump();
    EXPECT_EQ(term.text(1, 10, 17), "Thanks for using ") << term.dump();
    EXPECT_EQ(term.readFile("doc"), "");
    EXPECT_EQ(term.readFile("ODD"), "");
    EXPECT_EQ(term.readFile("EVEN"), "");
    expectTerminalPutBack(term);
}

}  // namespace
}  // namespace morvane::e2e

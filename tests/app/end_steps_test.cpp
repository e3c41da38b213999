/*
 * Checks what the program does as it ends, for each way of ending: normal, error, break and
 * signal. The fakes for output, keyboard and services append to one shared log, output as plain
 * characters and steps as bracketed marks, so a single string comparison proves both the content
 * and the order. Each test hands a ProgramEnd to finish, then compares the log, the returned exit
 * status and the exitCause left in the state.
 */
#include "app/end_steps.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_keyboard.hpp"

namespace morvane {
namespace {

using testing::ScriptedKeyboard;

// One log for everything the end does, so the tests see the order of writes and steps.
struct EndLog {
    std::string text;
};

struct LoggedOutput final : ReportOutput {
    explicit LoggedOutput(EndLog& log) : log_(log) {}
    void writeByte(std::uint8_t byte) noexcept override { log_.text += static_cast<char>(byte); }
    EndLog& log_;
};

struct LoggedKeyboard final : Keyboard {
    LoggedKeyboard(EndLog& log, ScriptedKeyboard& keys) : log_(log), keys_(keys) {}
    KeyEvent poll() override { return keys_.poll(); }
    KeyEvent wait() override {
        // Logged before the throw, so a wait cut short by a signal shows [wait] with no [key]
        // after it.
        log_.text += "[wait]";
        if (signalDuringWait != 0)
            throw ProgramEnd(ProgramEnd::Way::Signal, static_cast<std::uint16_t>(signalDuringWait),
                             {});
        KeyEvent event = keys_.wait();
        if (event.kind == KeyEvent::Kind::Key)
            log_.text += "[key " + std::string(1, static_cast<char>(event.key.code)) + "]";
        return event;
    }
    void discardTyped() override {
        log_.text += "[discard]";
        keys_.discardTyped();
    }
    int signalDuringWait = 0;
    EndLog& log_;
    ScriptedKeyboard& keys_;
};

struct LoggedServices final : EndServices {
    explicit LoggedServices(EndLog& log) : log_(log) {}
    void closeSlot(int slot) override {
        // A slot that is already closed leaves no mark and cannot fail again, so closing may be
        // started over after a failure without changing the log.
        if (open.erase(slot) == 0) return;
        log_.text += "[close " + std::to_string(slot) + "]";
        if (auto failure = failingClose.find(slot); failure != failingClose.end()) {
            const std::uint16_t code = failure->second;
            // The entry is removed before raising, so each scripted failure happens once.
            failingClose.erase(failure);
            raiseError(code);
        }
    }
    void shutdownTones() noexcept override { log_.text += "[tones]"; }
    void beforeReport() noexcept override { log_.text += "[frame]"; }
    void keyWaitPause() noexcept override { log_.text += "[pause]"; }
    void endScreen() noexcept override { log_.text += "[endScreen]"; }
    void restoreTerminal() noexcept override { log_.text += "[restore]"; }

    std::set<int> open{1, 2, 3};
    // Slot number to the error code its close raises.
    std::map<int, std::uint16_t> failingClose;
    EndLog& log_;
};

class EndStepsTest : public ::testing::Test {
protected:
    EndStepsTest() {
        state.inputIsConsole = true;
        state.outputIsConsole = true;
        // Typed later rather than ahead, so it survives the discard before the prompt's wait and
        // gives that wait a key to return.
        keys.typeLater("x");
    }

    // The EndSteps object is new for each call, but the state, the log and the open slots carry
    // over, so a test that calls this in a loop resets what it checks.
    int finish(const ProgramEnd& end) {
        return EndSteps(state, services, keyboard, output).finish(end);
    }
    // The default offset 0x0156 is the one kPathNotFound expects; a failing close is reported at
    // 0240 instead, which tells the two kinds of report apart.
    static ProgramEnd error(std::uint16_t code, std::uint16_t offset = 0x0156) {
        return {ProgramEnd::Way::Error, code, {0x1F4A, offset}};
    }

    // Declared before the fakes that keep references to it, so it is built before them and
    // destroyed after them.
    EndLog log;
    ProgramState state;
    ScriptedKeyboard keys;
    LoggedOutput output{log};
    LoggedKeyboard keyboard{log, keys};
    LoggedServices services{log};
};

const std::string kClosed = "[close 1][close 2][close 3][tones]";
// Holds the fixture's own key x, so it fits only where that key is the one that ends the wait.
const std::string kPrompt = "\r\nHit any key to return to system[pause][discard][wait][key x]\r\n";
const std::string kPathNotFound =
    "[frame]\r\nPath not found in module MORVANE  at address 1F4A:0156\r\n";

TEST_F(EndStepsTest, NormalEndShowsNothingAndWaitsForNothing) {
    EXPECT_EQ(finish({ProgramEnd::Way::Normal, 0, {}}), 0);
    EXPECT_EQ(log.text, kClosed + "[endScreen][restore]");
    EXPECT_EQ(state.exitCause, 0);
}

// The process status is 0 even for an error; the code 76 survives only in exitCause.
TEST_F(EndStepsTest, ErrorEndReportsThenRunsEveryStepWithThePrompt) {
    EXPECT_EQ(finish(error(76)), 0);
    EXPECT_EQ(log.text, kPathNotFound + kClosed + kPrompt + "[endScreen][restore]");
    EXPECT_EQ(state.exitCause, 76);
}

TEST_F(EndStepsTest, InternalFailureIsReportedWithItsLocation) {
    EXPECT_EQ(finish(error(0x9000, 0x0198)), 0);
    EXPECT_EQ(log.text,
              "[frame]\r\nString space corrupt in module MORVANE  at address 1F4A:0198\r\n" +
                  kClosed + kPrompt + "[endScreen][restore]");
    EXPECT_EQ(state.exitCause, 0x9000);
}

TEST_F(EndStepsTest, NoPromptUnlessBothStandardStreamsAreTheConsole) {
    struct Case {
        bool input;
        bool output;
    };
    // The one combination left out, both true, is what the fixture sets. Every case builds its own
    // services, because slots closed in one case would leave no marks in the next.
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        EndLog caseLog;
        ProgramState caseState;
        caseState.inputIsConsole = c.input;
        caseState.outputIsConsole = c.output;
        ScriptedKeyboard caseKeys;
        LoggedOutput caseOutput{caseLog};
        LoggedKeyboard caseKeyboard{caseLog, caseKeys};
        LoggedServices caseServices{caseLog};
        EXPECT_EQ(EndSteps(caseState, caseServices, caseKeyboard, caseOutput).finish(error(76)), 0);
        EXPECT_EQ(caseLog.text, kPathNotFound + kClosed + "[endScreen][restore]")
            << c.input << c.output;
    }
}

// The first discard comes before *Break* is written and the second belongs to the prompt, so abc
// never answers it and x does.
TEST_F(EndStepsTest, BreakDiscardsTypedKeysThenWritesBreakWithoutLineEnd) {
    keys.typeAhead("abc");
    EXPECT_EQ(finish({ProgramEnd::Way::Break, 0x800D, {}}), 0);
    EXPECT_EQ(log.text, "[discard][frame]*Break*" + kClosed + kPrompt + "[endScreen][restore]");
    EXPECT_EQ(state.exitCause, 0x800D);
}

// The script holds y and z ahead, then x from the fixture and w after it. The discard drops the
// first two, x ends the only wait, and w must still be there.
TEST_F(EndStepsTest, KeysTypedBeforeThePauseAreDiscardedAndOneLaterKeyEndsTheWait) {
    keys.typeAhead("yz");
    keys.typeLater("w");
    finish(error(61));
    EXPECT_EQ(keys.waits, 1);
    EXPECT_NE(log.text.find("[pause][discard][wait][key x]\r\n"), std::string::npos) << log.text;
    // The second later key is left unread.
    EXPECT_EQ(keys.wait().key.code, 'w');
}

// The report appears between the closes of slots 2 and 3: the failure does not keep slot 3 open,
// and it turns a silent normal end into one with a prompt and exitCause 61.
TEST_F(EndStepsTest, FailingCloseDuringNormalEndReportsAndPrompts) {
    services.failingClose[2] = 61;
    EXPECT_EQ(finish({ProgramEnd::Way::Normal, 0, {}}), 0);
    EXPECT_EQ(log.text,
              "[close 1][close 2][frame]\r\nDisk full in module MORVANE  at address 1F4A:0240\r\n"
              "[close 3][tones]" +
                  kPrompt + "[endScreen][restore]");
    EXPECT_EQ(state.exitCause, 61);
}

// Each failing close is reported where it happens, yet the prompt comes once, after the tones. The
// last failure decides exitCause: 76, then 57, then 61.
TEST_F(EndStepsTest, FailingCloseDuringErrorEndGivesTwoReportsAndOnePrompt) {
    services.failingClose[2] = 57;
    services.failingClose[3] = 61;
    EXPECT_EQ(finish(error(76)), 0);
    EXPECT_EQ(log.text,
              kPathNotFound +
                  "[close 1][close 2][frame]\r\nDevice I/O error in module MORVANE  at address "
                  "1F4A:0240\r\n"
                  "[close 3][frame]\r\nDisk full in module MORVANE  at address 1F4A:0240\r\n"
                  "[tones]" +
                  kPrompt + "[endScreen][restore]");
    EXPECT_EQ(state.exitCause, 61);
}

// The slots stay open and there are no tones, prompt or endScreen; only the terminal is restored.
// The message has no line end after it.
TEST_F(EndStepsTest, StartUpFailureWritesMessageOnlyAndRunsNoEndStep) {
    EXPECT_EQ(finish(error(0x9801)), 0);
    EXPECT_EQ(log.text, "[frame]\r\nError during runtime initialization[restore]");
    EXPECT_EQ(state.exitCause, 0x9801);
    EXPECT_EQ(services.open.size(), 3u);
}

// Here the tones stop before the report, no slot is closed, and exitCause must remain 0 although
// an error code was given.
TEST_F(EndStepsTest, FatalFailureEndsWith255AndNoPrompt) {
    struct Case {
        std::uint16_t code;
        std::string text;
    };
    for (const Case& c : {Case{0x9A00, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
                          Case{0x9A03, "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"}}) {
        log.text.clear();
        state.exitCause = 0;
        EXPECT_EQ(finish(error(c.code)), kFatalExitStatus);
        EXPECT_EQ(log.text, "[tones][frame]" + c.text + "[endScreen][restore]");
        EXPECT_EQ(state.exitCause, 0);
    }
}

// The status is 128 plus the signal number, so SIGTERM, 15, gives 143. Nothing is reported and no
// key is awaited, although both streams are the console.
TEST_F(EndStepsTest, TerminatingSignalClosesEverythingQuietlyWithItsStatus) {
    struct Case {
        int signal;
        int status;
    };
    for (Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}, Case{SIGQUIT, 131}}) {
        log.text.clear();
        // The previous case closed these slots, and closing them again would log nothing.
        services.open = {1, 2, 3};
        EXPECT_EQ(finish({ProgramEnd::Way::Signal, static_cast<std::uint16_t>(c.signal), {}}),
                  c.status);
        EXPECT_EQ(log.text, kClosed + "[endScreen][restore]");
    }
}

// The signal replaces the error's status 0 with 129. The line end after the prompt is still
// written, though no key was read, which is why kPrompt cannot be used here.
TEST_F(EndStepsTest, SignalDuringKeyWaitEndsTheWaitAndStillPutsTheTerminalBack) {
    keyboard.signalDuringWait = SIGHUP;
    EXPECT_EQ(finish(error(76)), signalExitStatus(SIGHUP));
    EXPECT_EQ(log.text, kPathNotFound + kClosed +
                            "\r\nHit any key to return to system[pause][discard][wait]\r\n"
                            "[endScreen][restore]");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// Needs only an output: no state, services or keyboard exist yet, so neither a frame nor a
// terminal restore is involved, and the location passed in does not appear in the text.
TEST(StartUpFailure, BeforeTheConsoleOnlyTheMessageIsWritten) {
    struct Recorded final : ReportOutput {
        void writeByte(std::uint8_t byte) noexcept override { bytes += static_cast<char>(byte); }
        std::string bytes;
    } output;
    EndSteps::startUpFailure({ProgramEnd::Way::Error, 0x9801, {0x1F4A, 0x0010}}, output);
    EXPECT_EQ(output.bytes, "\r\nError during runtime initialization");
}

}  // namespace
}  // namespace morvane

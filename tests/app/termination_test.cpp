#include "errors/termination.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "app/end_steps.hpp"
#include "errors/program_end.hpp"
#include "support/scripted_keyboard.hpp"

namespace morvane {
namespace {

// Each case runs in a child of its own: the handlers and the received signal are process-wide.
TEST(Termination, SignalFromOutsideEndsAtTheNextCheckWithItsNumber) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        EXPECT_EXIT(
            {
                installTerminationHandlers();
                checkTermination();  // nothing yet
                std::raise(signal);
                try {
                    checkTermination();
                } catch (const ProgramEnd& end) {
                    std::_Exit(end.way() == ProgramEnd::Way::Signal && end.code() == signal ? 0
                                                                                            : 1);
                }
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(0), "")
            << signal;
    }
}

TEST(Termination, SignalIgnoredAtStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            installTerminationHandlers();
            std::raise(SIGHUP);
            checkTermination();
            std::_Exit(terminationSignal() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A SIGTERM during the key-wait pause ends the wait before it begins: no key is awaited.
TEST(Termination, SignalDuringTheKeyWaitPauseEndsWithoutWaiting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Quiet final : ReportOutput {
                void writeByte(std::uint8_t) noexcept override {}
            } output;
            struct SignalInPause final : EndServices {
                void closeSlot(int) override {}
                void shutdownTones() noexcept override {}
                void beforeReport() noexcept override {}
                void keyWaitPause() noexcept override { std::raise(SIGTERM); }
                void endScreen() noexcept override {}
                void restoreTerminal() noexcept override {}
            } services;
            testing::ScriptedKeyboard keys;
            keys.typeLater("x");
            ProgramState state;
            state.inputIsConsole = state.outputIsConsole = true;
            installTerminationHandlers();
            const int status =
                EndSteps(state, services, keys, output).finish({ProgramEnd::Way::Error, 76, {}});
            std::_Exit(status == 128 + SIGTERM && keys.waits == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane

/*
 * Raises signals in child processes and checks that one is merely noted on arrival and becomes a
 * ProgramEnd at the following checkTermination. The handlers have to be installed before the
 * signal is raised, or its default action would end the child.
 */
#include "errors/termination.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "errors/program_end.hpp"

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
                    // The child's exit code tells the outcomes apart: 0 for the right way and
                    // number, 1 for a wrong one, 2 when nothing was thrown.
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

}  // namespace
}  // namespace morvane

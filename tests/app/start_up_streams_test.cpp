#include "app/start_up_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/needs.hpp"

namespace morvane {
namespace {

// A pseudo-terminal pair of our own, standing in for the user's terminal.
struct PseudoTerminal {
    PseudoTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        name = ::ptsname(master);
        terminal = ::open(name.c_str(), O_RDWR | O_NOCTTY);
        other = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        for (int fd : {master, terminal, other})
            if (fd >= 0) ::close(fd);
    }
    int master = -1;
    int terminal = -1;
    int other = -1;  // a second descriptor of the same terminal, as standard input would be
    std::string name;
};

TEST(IsSameTerminal, OnlyTheTerminalThatShowsTheScreen) {
    PseudoTerminal user;
    PseudoTerminal elsewhere;
    MORVANE_NEEDS(user.master >= 0 && elsewhere.master >= 0, "a pseudo-terminal");
    ASSERT_GE(user.terminal, 0);
    ASSERT_GE(elsewhere.terminal, 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int devNull = ::open("/dev/null", O_RDONLY);

    EXPECT_TRUE(isSameTerminal(user.other, user.terminal));
    EXPECT_FALSE(isSameTerminal(elsewhere.terminal, user.terminal));
    EXPECT_FALSE(isSameTerminal(pipeEnds[0], user.terminal));
    // /dev/null is a character device too, but no terminal.
    EXPECT_FALSE(isSameTerminal(devNull, user.terminal));
    EXPECT_FALSE(isSameTerminal(user.other, -1));
    EXPECT_FALSE(isSameTerminal(-1, user.terminal));

    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(devNull);
}

// The screen's terminal is open as /dev/tty, whose device number is not that of the terminal
// behind it; standard streams on that same terminal must still count as the console.
TEST(IsSameTerminal, StreamsOnTheControllingTerminalMatchDevTty) {
    PseudoTerminal user;
    PseudoTerminal elsewhere;
    MORVANE_NEEDS(user.master >= 0 && elsewhere.master >= 0, "a pseudo-terminal");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session of its own with the pseudo-terminal as its controlling terminal.
        if (::setsid() < 0 || ::ioctl(user.terminal, TIOCSCTTY, 0) != 0) ::_exit(10);
        const int devTty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        if (devTty < 0) ::_exit(11);
        int failures = 0;
        if (!isSameTerminal(user.other, devTty)) failures |= 1;
        if (isSameTerminal(elsewhere.terminal, devTty)) failures |= 2;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Keys typed during the pause are thrown away after it, so it must not end early.
TEST(KeyWaitSleep, LastsAtLeastAQuarterOfASecond) {
    const auto start = std::chrono::steady_clock::now();
    keyWaitSleep();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace morvane

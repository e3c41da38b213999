// The runner of these tests: a test that is killed (as ctest kills one at its timeout) leaves
// nothing of what it started running, neither the program nor, under strace, the program below
// the wrapper.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::eventually;
using testing::RunningCommand;
using testing::TempDir;

// Whether the process runs (a zombie has ended).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z';
}

// The first child of a process, once it has one.
pid_t firstChildOf(pid_t pid) {
    pid_t child = 0;
    eventually([&] {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                               "/children");
        return static_cast<bool>(children >> child);
    });
    return child;
}

TEST(CommandRuns, EndWithTheTestThatStartedThem) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "under strace" : "alone");
        TempDir dir;
        // A document that never ends: this process holds the pipe's only writer.
        const std::string fifo = dir.file("doc.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int holder = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t test = ::fork();
        ASSERT_GE(test, 0);
        if (test == 0) {
            ::close(report[0]);
            const std::vector<std::string> wrapper =
                wrapped ? std::vector<std::string>{testing::kStrace, "-f", "-qq", "-o", "/dev/null"}
                        : std::vector<std::string>{};
            RunningCommand command({"doc.fifo", "odd", "even"}, dir.path(), false, {}, wrapper);
            const pid_t pids[2] = {command.pid(), wrapped ? firstChildOf(command.pid()) : 0};
            if (::write(report[1], pids, sizeof pids) != static_cast<ssize_t>(sizeof pids))
                ::_exit(1);
            for (;;) ::pause();
        }
        ::close(report[1]);
        pid_t pids[2] = {0, 0};
        const bool told = ::read(report[0], pids, sizeof pids) == static_cast<ssize_t>(sizeof pids);
        ::close(report[0]);
        ::kill(test, SIGKILL);
        int status = 0;
        ::waitpid(test, &status, 0);
        ASSERT_TRUE(told);
        ASSERT_GT(pids[0], 0);
        if (wrapped) {
            ASSERT_GT(pids[1], 0) << "strace started no program";
        }
        for (const pid_t pid : pids) {
            if (pid <= 0) continue;
            EXPECT_TRUE(eventually([&] { return !running(pid); })) << "pid " << pid;
            if (running(pid)) ::kill(pid, SIGKILL);
        }
        ::close(holder);
    }
}

}  // namespace
}  // namespace morvane

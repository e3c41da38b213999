#pragma once
// The programs a test starts, each in a process group of its own that ends with the test however
// the test ends. A test killed at its timeout gets SIGKILL and runs nothing more, and what it
// started may be a wrapper (strace, a shell) with the program below it, which no signal to the
// wrapper alone reaches. So a guard process, forked when the first group is watched, is told of
// every group as it starts and as it is reaped; when the test ends, the pipe to the guard
// closes, and the guard kills the groups still running.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace morvane::testing {

namespace child_groups {

// The guard's side: only calls that are safe in a child of a threaded process.
[[noreturn]] inline void guard(int told) {
    ::setpgid(0, 0);  // a signal to the test's own group must not take the guard with it
    ::dup2(told, STDIN_FILENO);
    ::close_range(STDOUT_FILENO, ~0U, 0);  // holding a test's pipe open would keep it from its end
    constexpr int kMostGroups = 1024;
    pid_t groups[kMostGroups];
    int count = 0;
    for (;;) {
        std::int32_t group = 0;
        const ssize_t got = ::read(STDIN_FILENO, &group, sizeof group);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof group)) break;
        if (group > 0 && count < kMostGroups) {
            groups[count++] = group;
        } else {
            for (int i = 0; i < count; ++i)
                if (groups[i] == -group) {
                    groups[i] = groups[--count];
                    break;
                }
        }
    }
    for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
    ::_exit(0);
}

// The pipe to this process's own guard: a process forked from a test (a test standing in for
// another) must not share its parent's, whose end would then wait for the parent's.
inline void tellGuard(std::int32_t group) {
    static std::mutex lock;
    static pid_t owner = 0;
    static int pipeToGuard = -1;
    const std::lock_guard<std::mutex> held(lock);
    if (owner != ::getpid()) {
        if (pipeToGuard >= 0) ::close(pipeToGuard);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
        const pid_t pid = ::fork();
        if (pid < 0) std::abort();
        if (pid == 0) guard(ends[0]);
        ::close(ends[0]);
        owner = ::getpid();
        pipeToGuard = ends[1];
    }
    // Four bytes on a pipe are written whole or not at all.
    while (::write(pipeToGuard, &group, sizeof group) < 0 && errno == EINTR) {
    }
}

}  // namespace child_groups

// In a child just forked, once it leads a group of its own (setpgid or setsid): it gets SIGKILL
// should the test's thread that started it end first, and ends at once if that already happened.
inline void endWithTheTest(pid_t test) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test) ::_exit(126);
}

// In the test, right after the fork: the child's group is killed if the test ends before it.
inline void watchGroup(pid_t group) { child_groups::tellGuard(group); }

// In the test, once the group's leader is reaped.
inline void forgetGroup(pid_t group) { child_groups::tellGuard(-group); }

}  // namespace morvane::testing

#include "errors/quiet_thread.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace morvane {
namespace {

// The address space the process holds now, in bytes.
long addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

// A megabyte more than the process holds now: far too little for a thread's stack.
bool leaveNoRoomForAThread() {
    rlimit room{};
    room.rlim_cur = static_cast<rlim_t>(addressSpaceInUse() + (1 << 20));
    room.rlim_max = RLIM_INFINITY;
    return ::setrlimit(RLIMIT_AS, &room) == 0;
}

// No room for a thread's stack (as under `ulimit -v`): the thread cannot be made, and the
// caller, which blocks every signal while it makes one, must not stay deaf to SIGTERM.
TEST(QuietThread, ThatCannotBeMadeLeavesTheCallersSignalsAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!leaveNoRoomForAThread()) std::_Exit(3);
            bool refused = false;
            try {
                startQuietThread([] {}).join();
            } catch (const std::system_error&) {
                refused = true;
            }
            sigset_t blocked;
            ::pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
            if (!refused) std::_Exit(2);
            std::_Exit(sigismember(&blocked, SIGTERM) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane

#include "app/fatal_traps.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "errors/termination.hpp"

namespace morvane {
namespace {

// The child of each death test (a fresh run of this binary, which inherits the environment)
// writes standard output, and the "terminal", into a file the parent names; the parent reads it
// afterwards.
constexpr const char* kOutputVariable = "MORVANE_FATAL_TEST_OUTPUT";

std::string outputFile() {
    if (const char* inherited = std::getenv(kOutputVariable)) return inherited;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's name has one
    const std::string path =
        ::testing::TempDir() + "morvane_fatal_" + std::to_string(::getpid()) + "_" + name;
    ::setenv(kOutputVariable, path.c_str(), 1);
    return path;
}

void sendStandardOutputTo(const std::string& path) {
    std::fflush(stdout);  // what the test runner printed belongs to the old standard output
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

volatile int depthLimit = 1 << 30;  // never reached: the stack runs out first

int recurse(int depth) {
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth >= depthLimit) return frame[0];
    return recurse(depth + 1) + frame[0];
}

// Stands in for the terminal's restore: its bytes must come before the report.
void writeReset() noexcept { (void)!::write(STDOUT_FILENO, "reset|", 6); }

__attribute__((no_sanitize("undefined"))) int divide(int a, int b) { return a / b; }

class FatalTrapsTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override {
        ::unlink(path.c_str());
        ::unsetenv(kOutputVariable);
    }
    std::string path = outputFile();
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVANE_SANITIZED_STACK 1
#endif

TEST_F(FatalTrapsTest, StackOverflowGivesTheStackOverflowReport) {
#ifdef MORVANE_SANITIZED_STACK
    GTEST_SKIP() << "the sanitizer runtime owns stack overflows";
#else
    EXPECT_EXIT(
        {
            sendStandardOutputTo(path);
            installFatalTraps();
            recurse(0);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(contents(path), "\r\nrun-time error R6000\r\n- stack overflow\r\n");
#endif
}

TEST_F(FatalTrapsTest, IntegerDivisionFaultGivesTheDivideReportAfterTheTerminalReset) {
    EXPECT_EXIT(
        {
            sendStandardOutputTo(path);
            installFatalTraps();
            setFatalEndRestore(writeReset);
            volatile int zero = 0;
            std::exit(divide(7, zero));
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(contents(path), "reset|\r\nrun-time error R6003\r\n- integer divide by 0\r\n");
}

TEST_F(FatalTrapsTest, OtherBadAccessStaysACrash) {
#ifdef MORVANE_SANITIZED_STACK
    GTEST_SKIP() << "the sanitizer runtime reports bad accesses itself";
#else
    EXPECT_EXIT(
        {
            sendStandardOutputTo(path);
            installFatalTraps();
            setFatalEndRestore(writeReset);
            // Through a volatile address, so the compiler cannot see (and refuse) the bad store.
            volatile std::uintptr_t badAddress = 16;
            *reinterpret_cast<volatile int*>(badAddress) = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(contents(path), "reset|");
#endif
}

TEST_F(FatalTrapsTest, SegmentationSignalFromOutsideStaysACrash) {
    EXPECT_EXIT(
        {
            sendStandardOutputTo(path);
            installFatalTraps();
            setFatalEndRestore(writeReset);
            ::kill(::getpid(), SIGSEGV);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(contents(path), "reset|");
}

// A read past the end of a mapped file: the system's SIGBUS for a real fault.
void touchPastTheEndOfAMapping(const std::string& scratch) {
    const int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, 4096) != 0) std::_Exit(3);
    void* mapped = ::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) std::_Exit(3);
    ::unlink(scratch.c_str());
    std::_Exit(static_cast<volatile const char*>(mapped)[4096]);
}

struct Fault {
    const char* name;
    int signal;
    void (*cause)(const std::string& scratch);
    bool ownedBySanitizers;
};
void PrintTo(const Fault& c, std::ostream* out) { *out << c.name; }

class RealFault : public FatalTrapsTest, public ::testing::WithParamInterface<Fault> {};

// The signals that also come from kill are, when the program itself faults, a crash as before,
// with the terminal put back first.
TEST_P(RealFault, StaysACrashAfterTheTerminalReset) {
    const Fault& c = GetParam();
#ifdef MORVANE_SANITIZED_STACK
    if (c.ownedBySanitizers) GTEST_SKIP() << "the sanitizer runtime reports this fault itself";
#endif
    const std::string scratch = path + ".map";
    EXPECT_EXIT(
        {
            sendStandardOutputTo(path);
            installFatalTraps();
            installTerminationHandlers();
            setFatalEndRestore(writeReset);
            c.cause(scratch);
        },
        ::testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(contents(path), "reset|");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, RealFault,
    ::testing::Values(
        Fault{"abort", SIGABRT, [](const std::string&) { std::abort(); }, false},
        Fault{"illegal_instruction", SIGILL, [](const std::string&) { __builtin_trap(); }, false},
        Fault{"bus_error", SIGBUS, touchPastTheEndOfAMapping, true}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// The same signal sent by another process is a request to end, noticed at the next check; the
// terminal is then put back by the ordinary end, not here.
TEST_F(FatalTrapsTest, BusSignalFromAnotherProcessIsNoCrash) {
    EXPECT_EXIT(
        {
            sendStandardOutputTo(path);
            installFatalTraps();
            installTerminationHandlers();
            setFatalEndRestore(writeReset);
            const pid_t self = ::getpid();
            const pid_t sender = ::fork();
            if (sender == 0) {
                ::kill(self, SIGBUS);
                ::_exit(0);
            }
            int status = 0;
            while (::waitpid(sender, &status, 0) < 0 && errno == EINTR) {
            }
            std::_Exit(terminationSignal() == SIGBUS ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(path), "");
}

}  // namespace
}  // namespace morvane

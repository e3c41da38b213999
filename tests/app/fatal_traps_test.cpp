#include "app/fatal_traps.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace morvane {
namespace {

// The child of each death test (a fresh run of this binary, which inherits the environment)
// writes standard output, and the "terminal", into a file the parent names; the parent reads it
// afterwards.
constexpr const char* kOutputVariable = "MORVANE_FATAL_TEST_OUTPUT";

std::string outputFile() {
    if (const char* inherited = std::getenv(kOutputVariable)) return inherited;
    const std::string path = ::testing::TempDir() + "morvane_fatal_" + std::to_string(::getpid()) +
                             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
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

}  // namespace
}  // namespace morvane

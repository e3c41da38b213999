#pragma once
// Tests that need something of the machine (strace, a pseudo-terminal, the right to change user)
// skip without it on a developer's machine. Where CI is set they fail instead: there the
// dependency script has installed everything and the tests run as root, so a skip would only
// hide a test that never ran.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace morvane::testing {

inline bool inContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// The strace that the tests run; the probe below tries this one and no other.
inline constexpr const char* kStrace = "/usr/bin/strace";

// Whether strace can trace a child here (it cannot in some containers).
inline bool straceCanTrace() {
    static const bool can =
        std::system("/usr/bin/strace -f -qq -o /dev/null /bin/true >/dev/null 2>&1") == 0;
    return can;
}

// Standard error of a program run under strace without strace's own lines: on a busy machine
// strace may say something of its own bookkeeping there ("dispatch_event: pid N has delayed wait
// data set already"), which is no word of the program's.
inline std::string withoutTracersLines(const std::string& err) {
    const std::string tracers = std::string(kStrace) + ": ";
    std::string kept;
    for (std::size_t start = 0; start < err.size();) {
        std::size_t end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(start, tracers.size(), tracers) != 0)
            kept += err.substr(start, end - start);
        start = end;
    }
    return kept;
}

}  // namespace morvane::testing

// Skips the test when `available` is false, or fails it under CI. Only in a test's body.
#define MORVANE_NEEDS(available, what)                                               \
    do {                                                                             \
        if (!(available)) {                                                          \
            if (::morvane::testing::inContinuousIntegration())                       \
                FAIL() << (what) << " is missing, and under CI every test must run"; \
            GTEST_SKIP() << (what) << " is missing";                                 \
        }                                                                            \
    } while (false)

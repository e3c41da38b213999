#pragma once
// Runs the program under strace with system calls made to fail (-e inject=...). Where strace
// cannot trace (ptrace not allowed) such a test is skipped; under CI=true, where strace is
// installed and must work, it fails instead, so that no test is skipped there unseen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/needs.hpp"

namespace morvane::e2e {

using testing::kStrace;

// Whether kStrace can trace a child here (tried once).
bool straceCanTrace();
bool runningInCi();

// A wrapper for Launch::wrapper: strace following every thread, its own output thrown away (or
// into `traceFile`), with the options given (-e trace=..., -e inject=..., -P ...).
std::vector<std::string> straceWrapper(const std::vector<std::string>& options,
                                       const std::string& traceFile = "/dev/null");

}  // namespace morvane::e2e

#define MORVANE_NEEDS_STRACE()                                                                 \
    do {                                                                                       \
        if (!::morvane::e2e::straceCanTrace()) {                                               \
            if (::morvane::e2e::runningInCi()) GTEST_FAIL() << "strace cannot trace under CI"; \
            GTEST_SKIP() << "strace cannot trace here";                                        \
        }                                                                                      \
    } while (false)

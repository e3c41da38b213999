#pragma once
// The failure that a file operation raises, with its facts, for tests to look at.

#include <gtest/gtest.h>

#include <functional>

#include "files/file_failure.hpp"

namespace morvane::testing {

inline FileFailure failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const FileError& failed) {
        return failed.failure();
    }
    ADD_FAILURE() << "no file failure was raised";
    return {};
}

}  // namespace morvane::testing

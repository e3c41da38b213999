/*
 * Throws each kind of exception in a table, catches it as an exception_ptr and checks the two
 * numbers that errorForEscaped and startUpFailureForEscaped give for it. Rows that count as want
 * of memory expect 7 and 0x9802; the others, down to a thrown int, expect 51 and 0x9801.
 */
#include "app/escaped_failures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace morvane {
namespace {

struct Escape {
    const char* name;
    std::function<void()> raise;
    std::uint16_t error;         // as an error end
    std::uint16_t startFailure;  // before the console is up
};
// GoogleTest finds this by argument-dependent lookup and shows the row's name instead of its raw
// bytes.
void PrintTo(const Escape& c, std::ostream* out) { *out << c.name; }

class EscapedFailure : public ::testing::TestWithParam<Escape> {};

TEST_P(EscapedFailure, IsReportedAsWantOfMemoryOrAsAnInternalError) {
    const Escape& c = GetParam();
    std::exception_ptr escaped;
    try {
        c.raise();
    } catch (...) {
        // The pointer keeps the exception alive after the handler ends; it would stay null if
        // raise returned without throwing.
        escaped = std::current_exception();
    }
    EXPECT_EQ(errorForEscaped(escaped), c.error);
    EXPECT_EQ(startUpFailureForEscaped(escaped), c.startFailure);
}

// The error std::thread's constructor gives when no further thread can be started. It must count
// as want of memory, unlike a system_error with invalid_argument.
void noThread() {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Exceptions, EscapedFailure,
    ::testing::Values(
        Escape{"failed_allocation", [] { throw std::bad_alloc(); }, 7, 0x9802},
        Escape{"array_too_long", [] { throw std::bad_array_new_length(); }, 7, 0x9802},
        Escape{"text_too_long", [] { std::string().resize(std::string().max_size() + 1); }, 7,
               0x9802},
        Escape{"no_thread", noThread, 7, 0x9802},
        Escape{"no_memory_from_the_system",
               [] { throw std::system_error(std::make_error_code(std::errc::not_enough_memory)); },
               7, 0x9802},
        Escape{"other_system_error",
               [] { throw std::system_error(std::make_error_code(std::errc::invalid_argument)); },
               51, 0x9801},
        Escape{"logic_error", [] { throw std::logic_error("fault"); }, 51, 0x9801},
        Escape{"not_an_exception", [] { throw 42; }, 51, 0x9801}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
}  // namespace morvane

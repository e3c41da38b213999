/*
 * Rethrows the captured exception to sort it by type into want of resources or anything else, and
 * maps that one answer to a running program's error number or a start-up failure number.
 */
#include "app/escaped_failures.hpp"

#include <new>
#include <stdexcept>
#include <system_error>

#include "errors/error_numbers.hpp"
#include "errors/message_table.hpp"

namespace morvane {

namespace {

bool wantOfResources(const std::exception_ptr& escaped) noexcept {
    // std::rethrow_exception must not be given a null pointer; an empty one ends up as the
    // internal error.
    if (!escaped) return false;
    try {
        std::rethrow_exception(escaped);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::length_error&) {
        return true;  // a text or table that cannot grow: the same want of memory
    } catch (const std::system_error& failure) {
        const std::error_code code = failure.code();
        // Compared as portable conditions, so EAGAIN from a std::thread that cannot start matches
        // in the system category as well as the generic one.
        return code == std::errc::resource_unavailable_try_again ||
               code == std::errc::not_enough_memory;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::uint16_t errorForEscaped(const std::exception_ptr& escaped) noexcept {
    return wantOfResources(escaped) ? error::kOutOfMemory : error::kInternalError;
}

std::uint16_t startUpFailureForEscaped(const std::exception_ptr& escaped) noexcept {
    return wantOfResources(escaped) ? message::kStartUpOutOfMemory
                                    : message::kRuntimeInitialization;
}

}  // namespace morvane

#pragma once
// Whether this test binary runs under a sanitizer. There every byte a split copies, and every
// byte a test checks, costs many times what it costs in the plain build, and a loaded or
// two-core machine slows it again: the tests that sweep long documents or many fault positions
// take a smaller sweep of the same shape there, and the plain build keeps the whole one.

namespace morvane::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// `plain` in the plain build, `sanitized` under a sanitizer.
template <typename T>
constexpr T plainOrSanitized(T plain, T sanitized) {
    return kSanitized ? sanitized : plain;
}

}  // namespace morvane::testing

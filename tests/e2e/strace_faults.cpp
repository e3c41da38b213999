/*
 * Forwards the two environment checks to the shared test support and builds the strace words, with
 * the caller's options last, that go before the program's name.
 */
#include "e2e/strace_faults.hpp"

#include "support/needs.hpp"

namespace morvane::e2e {

bool straceCanTrace() { return testing::straceCanTrace(); }

bool runningInCi() { return testing::inContinuousIntegration(); }

std::vector<std::string> straceWrapper(const std::vector<std::string>& options,
                                       const std::string& traceFile) {
    std::vector<std::string> words{kStrace, "-f", "-qq", "-o", traceFile};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

}  // namespace morvane::e2e

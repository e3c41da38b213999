#include "e2e/strace_faults.hpp"

#include <cstdlib>
#include <cstring>

namespace morvane::e2e {

bool straceCanTrace() {
    static const bool works =
        std::system(
            (std::string(kStrace) + " -f -o /dev/null /bin/true >/dev/null 2>&1").c_str()) == 0;
    return works;
}

bool runningInCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

std::vector<std::string> straceWrapper(const std::vector<std::string>& options,
                                       const std::string& traceFile) {
    std::vector<std::string> words{kStrace, "-f", "-qq", "-o", traceFile};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

}  // namespace morvane::e2e

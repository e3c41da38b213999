#pragma once
// A table's case titles as the names GoogleTest shows: letters and digits kept, anything else an
// underscore.

#include <cctype>
#include <string>
#include <string_view>

namespace morvane::testing {

inline std::string caseName(std::string_view title) {
    std::string name;
    for (const char ch : title) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that carry a `title`.
struct ByTitle {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return caseName(info.param.title);
    }
};

}  // namespace morvane::testing

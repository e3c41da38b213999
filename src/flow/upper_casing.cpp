/*
 * Copies the text and lowers each a-to-z byte by 32: 98 becomes 66.
 */
#include "flow/upper_casing.hpp"

namespace morvane {

std::string upperCased(std::string_view text) {
    std::string copy(text);
    for (char& byte : copy) {
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - ('a' - 'A'));
    }
    return copy;
}

}  // namespace morvane

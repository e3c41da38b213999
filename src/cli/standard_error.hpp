#pragma once
// Writing the command line's lines. A failed write is given up on: there is nowhere left to say so.

#include <string_view>

namespace morvane {

// Writes all of `text` to the descriptor, going on after interruptions; false if it failed.
bool writeAllTo(int fd, std::string_view text) noexcept;

}  // namespace morvane

#include "cli/command_texts.hpp"

namespace morvane::command_texts {

// MORVANE_VERSION comes from the version in CMakeLists.txt's project().
std::string_view version() { return "morvane " MORVANE_VERSION "\n"; }

}  // namespace morvane::command_texts

#include "cli/command_texts.hpp"

namespace morvane::command_texts {

// MORVANE_VERSION comes from the version in CMakeLists.txt's project().
std::string_view version() {
    return "morvane " MORVANE_VERSION
           "\n"
           "Copyright (C) 2026 The MORVANE developers.\n"
           "License MIT: <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace morvane::command_texts

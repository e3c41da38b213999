#pragma once
// The command line's fixed texts: its help, its usage line and its version.

#include <string>
#include <string_view>

namespace morvane::command_texts {

// A string_view cannot be joined to neighbouring literals at compile time, so the usage, help and
// version texts each spell the name out themselves. Changing it here alone would leave those three
// with the old one.
inline constexpr std::string_view kProgram = "morvane";

inline constexpr std::string_view kUsage =
    "Usage: morvane [OPTION]... DOCUMENT ODD EVEN\n"
    "  or:  morvane --print [-d DESTINATION] [OPTION]... DOCUMENT\n"
    "  or:  morvane --setup [--show | --forget] [-d DESTINATION] [OPTION]...\n"
    "Try 'morvane --help' for more information.\n";

// The whole of --help.
std::string_view help();

// The names --format takes, as a choice: "formfeed, pdf or postscript".
std::string formatNames();

// As GNU programs give theirs: "morvane 1.2.0", then the copyright line and the licence.
std::string_view version();

}  // namespace morvane::command_texts

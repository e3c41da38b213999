#pragma once
// The lines of --setup about what is known of a printer: shown, saved, forgotten.

#include <string>

#include "cli/printer_profile.hpp"

namespace morvane::profile_words {

// What is known, a line for each answer, names made harmless: for standard output.
std::string known(const PrinterProfile& profile);
// Nothing is known, and how to teach it.
std::string nothingKnown(const std::string& destination);
// The lines for standard error once a profile is saved in the file at `path`.
std::string saved(const PrinterProfile& profile, const std::string& path);
std::string forgotten(const std::string& destination, bool wasKnown);
// The test sheet's questions need a terminal; the options given instead do not.
std::string noTerminal(int systemError);

}  // namespace morvane::profile_words

#pragma once
// The names of the temporaries that replacement files are written under, `.morvane-PID-XXXXXX`,
// and the removal of those that a run killed outright (SIGKILL, a power cut) left behind. One is
// stale when it is this user's, the process its name gives is gone and nobody holds its lock:
// a live writer keeps its temporary locked from the moment it makes it.

#include <string>

namespace morvane {

// The pattern of a new temporary beside `target`, for makeTemporaryFile.
std::string replacementPattern(const std::string& target);

// Removes this user's stale temporaries in `directory` (with its slash). Never throws; a name
// that cannot be looked at or removed stays.
void removeStaleReplacements(const std::string& directory) noexcept;

}  // namespace morvane

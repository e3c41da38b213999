#pragma once
// Files the command line needs only while it runs: the copy of a document read in order, the
// two halves of a document to print.

#include <string>

namespace morvane {

// An empty file made in $TMPDIR (/tmp when unset) whose name is removed at once, so that it goes
// however the command ends. `path` gets the name it had, for the messages; on failure, -1 with
// errno set and `path` the pattern the name was to follow.
int unnamedTemporary(std::string& path);

}  // namespace morvane

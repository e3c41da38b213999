#pragma once
// Files made for a while under names of their own: the temporary beside a file that another
// replaces, the copy of a document read in order, the two halves of a document to print.

#include <string>

namespace morvane {

// A new empty file, readable and writable by this user only, not inherited by programs started
// later. `path` ends in XXXXXX, which becomes what makes the name new; on failure, -1 with errno
// set and `path` as it was given.
int makeTemporaryFile(std::string& path);

// An empty file made in $TMPDIR (/tmp when unset) whose name is removed at once, so that it goes
// however the command ends. `path` gets the name it had, for the messages; on failure, -1 with
// errno set and `path` the pattern the name was to follow.
int unnamedTemporary(std::string& path);

}  // namespace morvane

#pragma once
// Files made for a while under names of their own: the temporary beside a file that another
// replaces, the copy of a document read in order, the two halves of a document to print.

#include <string>
#include <string_view>

namespace morvane {

// A new empty file, readable and writable by this user only, not inherited by programs started
// later. `path` ends in XXXXXX, which becomes what makes the name new; on failure, -1 with errno
// set and `path` as it was given.
int makeTemporaryFile(std::string& path);

// An empty file made in $TMPDIR (/tmp when unset) that no name refers to, so that it goes however
// the command ends: one made without a name where the file system can (O_TMPFILE), else one
// whose name is removed at once. `path`, for the messages, gets the pattern its name was to
// follow (`stem`, then XXXXXX), or the name it had; on failure, -1 with errno set and `path`
// that pattern, or the name of the empty file left where its name could not be removed.
int unnamedTemporary(std::string& path, std::string_view stem = "morvane");

}  // namespace morvane

#pragma once
// Small files read and written whole, as a settings file is: what one holds, the directories it
// goes in, and a new version put in place of the old only once it is on the disk.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// What the file holds; nothing with errno when it cannot be read (ENOENT when it is missing).
std::optional<std::string> readWholeFile(const std::string& path);

// Makes each missing directory of `directory` with `mode`; those that exist are left as they are.
// False with errno.
bool makeDirectories(const std::string& directory, mode_t mode);

// Writes all of `bytes`, going on after interruptions; false with errno.
bool writeWhole(int fd, std::string_view bytes);

// `contents` in place of the file at `path`, through a ReplacementFile: written whole and flushed
// to the disk before the rename, so that the file is the old one or the new one, never a part.
// The directory is made (mode 700) when missing. The file keeps the old one's mode, or a new
// file's, unless `mode` is given. A failure is raised as the slot's FileError, naming `path`, and
// the old file stays as it was.
void replaceWholeFile(int slot, const std::string& path, std::string_view contents,
                      std::optional<mode_t> mode = std::nullopt);

}  // namespace morvane

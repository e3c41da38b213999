#pragma once
// The calls on paths and descriptors that are not a slot's reads and writes: what stands at a path
// or behind a descriptor, copies of descriptors, a pipe's buffer, names removed and renamed, the
// one open that a signal does not cut short. On failure each leaves errno telling why.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "files/system_calls.hpp"

namespace morvane {

std::optional<struct stat> statusAt(const std::string& path);      // through symbolic links
std::optional<struct stat> linkStatusAt(const std::string& path);  // the link itself
std::optional<struct stat> statusOf(int fd);

// The directory a path names a file in, with its slash: "./" for a bare name.
std::string directoryOf(const std::string& path);
// The last part of a path, after its last slash.
std::string baseNameOf(const std::string& path);
// A symbolic link whose target does not exist.
bool isDanglingSymlink(const std::string& path);
// What a symbolic link holds; empty when it cannot be read.
std::optional<std::string> linkContents(const std::string& link);

// Whether this user may follow the symbolic link (`link` its own status) as the system does for
// open(2) when it protects links: not one in a sticky directory that anyone may write unless it
// is this user's or the directory owner's, which would let another user point our writes
// wherever they like. False with errno EACCES, or why the directory could not be looked at.
bool mayFollowLink(const std::string& link, const struct stat& linkStatus);
// The same for every symbolic link among the directories of the path (not its last part), as far
// as they can be looked at.
bool mayFollowDirectories(const std::string& path);
// Whether this user may put another file in the place of `existing` (its status) in its
// directory: in a sticky one only the file's owner, the directory's owner or root may. False
// with errno EPERM, or why the directory could not be looked at.
bool mayReplace(const std::string& path, const struct stat& existing);

// A copy of the descriptor that is not inherited by programs started later; -1 on failure.
int duplicateDescriptor(int fd);
// Takes O_NONBLOCK off an open file.
void makeBlocking(int fd);
// Whether the descriptor was opened only for reading.
bool opensOnlyForReading(int fd);
// A read of a pipe gives at most what its buffer holds, 64 KiB unless it is raised: a megabyte
// lets a split's blocks come fuller. Where the system refuses (past its limit for the user, more
// bytes already waiting), the pipe is read as it is. Anything but a pipe is left alone.
void enlargePipe(int fd);
// What is left to read of a regular file from the descriptor's offset; nothing for other files.
std::optional<std::uint64_t> bytesLeftToRead(int fd);

bool removeName(const std::string& path);
bool renameOver(const std::string& from, const std::string& to);
// A second name for a file; false with errno.
bool linkName(const std::string& existing, const std::string& added);
// The two names swap their files at once; false with errno EINVAL where the file system cannot.
bool exchangeNames(const std::string& first, const std::string& second);
// Starts writing what the file holds to the disk, not waiting; a later flushToDisk waits less.
void beginFlushToDisk(int fd) noexcept;
// Writes what the file holds to the disk; true or errno.
bool flushToDisk(int fd);
int closeDescriptor(int fd);
// What a file made by open(2) with mode 0666 gets under the process's umask.
mode_t newFileMode();

// A slow open (a network file system, a device) that a signal interrupts is tried again, as every
// other call is; a terminating signal ends the program there instead, as it would anywhere else.
int openRetrying(const SystemCalls& calls, const std::string& path, int flags, mode_t mode = 0);
// A device opened for reading and writing, never to become the controlling terminal: the
// terminal the user sits at, /dev/tty.
int openDevice(const char* path);
// Throws away what was typed on a terminal and not yet read, so that only keys pressed after a
// question is shown can answer it; nothing happens to other files.
void discardTypedInput(int fd);

}  // namespace morvane

/*
 * Wraps Linux calls on paths, descriptors and links so that callers get an optional, a bool or a
 * descriptor, and can read errno when one reports failure. The stat wrappers at the top feed the
 * checks below them, which decide from owners and mode bits whether a link may be followed or a
 * file replaced. Those checks set errno themselves when they refuse, since no system call has
 * failed then. Opening and flushing are repeated after EINTR, with checkTermination called before
 * each new try.
 */
#include "files/file_system.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "errors/termination.hpp"

namespace morvane {

namespace {

constexpr int kPipeBuffer = 1 << 20;

}  // namespace

std::optional<struct stat> statusAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> linkStatusAt(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> statusOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return info;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The order of the tests matters: errno is read only once statusAt has failed, so it belongs to
// that stat. A link that fails otherwise, such as a loop with ELOOP, does not count as dangling.
bool isDanglingSymlink(const std::string& path) {
    const auto link = linkStatusAt(path);
    return link && S_ISLNK(link->st_mode) && !statusAt(path) && errno == ENOENT;
}

std::optional<std::string> linkContents(const std::string& link) {
    char contents[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), contents, sizeof contents);
    if (length < 0) return std::nullopt;
    // readlink cuts long contents without an error, so a full buffer may hold only part of them
    // and is refused.
    if (static_cast<std::size_t>(length) == sizeof contents) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(contents, static_cast<std::size_t>(length));
}

bool mayFollowLink(const std::string& link, const struct stat& linkStatus) {
    const auto directory = statusAt(directoryOf(link));
    if (!directory) return false;
    // Both bits are needed: 1777 counts as shared, 0755 or 1755 does not. In a 1777 directory
    // owned by root, user 1000 may follow links owned by 1000 or by root, but one owned by 1001
    // gives EACCES.
    const bool shared = (directory->st_mode & S_ISVTX) != 0 && (directory->st_mode & S_IWOTH) != 0;
    if (!shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == directory->st_uid)
        return true;
    errno = EACCES;
    return false;
}

bool mayFollowDirectories(const std::string& path) {
    // Starting at 1 skips the root's slash: for "/a/b/c" the loop looks at "/a" and then "/a/b",
    // never at "c".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        const auto link = linkStatusAt(directory);
        // Nothing is followed past a directory that cannot be looked at; what uses the path
        // fails there, with its own reason.
        if (!link) return true;
        if (S_ISLNK(link->st_mode) && !mayFollowLink(directory, *link)) return false;
    }
    return true;
}

bool mayReplace(const std::string& path, const struct stat& existing) {
    const auto directory = statusAt(directoryOf(path));
    if (!directory) return false;
    const uid_t user = ::geteuid();
    if ((directory->st_mode & S_ISVTX) == 0 || user == 0 || existing.st_uid == user ||
        directory->st_uid == user)
        return true;
    errno = EPERM;
    return false;
}

int duplicateDescriptor(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// The status flags belong to the open file, not the descriptor, so duplicates of fd become
// blocking too.
void makeBlocking(int fd) {
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// When fcntl fails, its -1 masked with O_ACCMODE is not O_RDONLY, so the answer is false.
bool opensOnlyForReading(int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY; }

void enlargePipe(int fd) {
    const auto info = statusOf(fd);
    // A buffer that is already as large or larger is left as it is, never shrunk.
    if (info && S_ISFIFO(info->st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < kPipeBuffer)
        ::fcntl(fd, F_SETPIPE_SZ, kPipeBuffer);
}

std::optional<std::uint64_t> bytesLeftToRead(int fd) {
    const auto info = statusOf(fd);
    if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // An offset past the end would wrap to a huge unsigned count. With size 100, offset 30 gives
    // 70 and offset 100 gives 0.
    if (at < 0 || at > info->st_size) return std::nullopt;
    return static_cast<std::uint64_t>(info->st_size - at);
}

bool removeName(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool renameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool linkName(const std::string& existing, const std::string& added) {
    return ::link(existing.c_str(), added.c_str()) == 0;
}

bool exchangeNames(const std::string& first, const std::string& second) {
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

void beginFlushToDisk(int fd) noexcept {
    // Offset 0 with length 0 means the whole file to its end. The result is dropped because
    // flushToDisk is what reports whether the data arrived.
    [[maybe_unused]] const int started = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool flushToDisk(int fd) {
    for (;;) {
        if (::fsync(fd) == 0) return true;
        if (errno != EINTR) return false;
        checkTermination();
    }
}

// Called once even on EINTR: Linux has freed the number by then, and a second close could hit a
// file opened since.
int closeDescriptor(int fd) { return ::close(fd); }

void discardTypedInput(int fd) { ::tcflush(fd, TCIFLUSH); }

mode_t newFileMode() {
    // The mask can be read only by setting it, so the old one is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int openRetrying(const SystemCalls& calls, const std::string& path, int flags, mode_t mode) {
    for (;;) {
        const int fd = calls.open(path.c_str(), flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
        checkTermination();
    }
}

int openDevice(const char* path) { return ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC); }

}  // namespace morvane

/*
 * Moves whole files between memory and disk with plain descriptor calls. The reader, the directory
 * maker and the writer report failure through their return value and errno, so errno is saved
 * around any close that comes before the report. The replacement builds on the last two and turns
 * their errno into a raised failure for the slot.
 */
#include "files/whole_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/replacement_file.hpp"

namespace morvane {

std::optional<std::string> readWholeFile(const std::string& path) {
    const int fd = openRetrying(realSystemCalls(), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string contents;
    char block[8192];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int why = errno;
            closeDescriptor(fd);
            errno = why;
            return std::nullopt;
        }
        if (got == 0) break;
        contents.append(block, static_cast<std::size_t>(got));
    }
    closeDescriptor(fd);
    return contents;
}

bool makeDirectories(const std::string& directory, mode_t mode) {
    // Searching from 1 passes over a leading slash: "/a/b/" gives "/a", "/a/b", then the whole
    // string, where EEXIST ends the matter.
    for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
        const std::string part = directory.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    // EEXIST is also what mkdir says of a plain file, so the last name still has to prove a
    // directory.
    const auto status = statusAt(directory);
    if (!status) return false;
    if (!S_ISDIR(status->st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool writeWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        // A short write is no error: the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

void replaceWholeFile(int slot, const std::string& path, std::string_view contents,
                      std::optional<mode_t> mode) {
    if (!makeDirectories(directoryOf(path), S_IRWXU))
        raiseFailure(systemFailure(slot, FileStep::Create, errno, path));
    // Any failure raised from here on unwinds through its destructor, which removes the temporary.
    ReplacementFile replacement(slot, path);
    const int fd = replacement.takeDescriptor();
    // Set before the first byte, so the contents never sit under another mode.
    if (mode && ::fchmod(fd, *mode) != 0) {
        const int why = errno;
        closeDescriptor(fd);
        raiseFailure(systemFailure(slot, FileStep::Create, why, path));
    }
    const bool written = writeWhole(fd, contents);
    const int why = errno;
    if (closeDescriptor(fd) != 0 && written)
        raiseFailure(systemFailure(slot, FileStep::Write, errno, path));
    if (!written) raiseFailure(systemFailure(slot, FileStep::Write, why, path));
    replacement.flush();
    replacement.putInPlace();
}

}  // namespace morvane

#include "files/temporary_files.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>

#include "files/file_system.hpp"

namespace morvane {

namespace {

// What open gives for O_TMPFILE where the file system or the kernel has no unnamed files: the
// file system does not support them, or the kernel does not know the flag (EISDIR, a directory
// opened for writing; ENOENT on some). Any other failure (no right to write there) is the
// directory's own, and the named way would only meet it again.
bool noUnnamedFilesHere(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == ENOENT || error == EINVAL;
}

}  // namespace

int makeTemporaryFile(std::string& path) {
    const std::string pattern = path;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        path = pattern;
        errno = why;
    }
    return fd;
}

int unnamedTemporary(std::string& path, std::string_view stem) {
    const char* directory = std::getenv("TMPDIR");
    path = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    const std::string folder = path;
    if (path.back() != '/') path += '/';
    path.append(stem) += "-XXXXXX";
    // A file that never had a name leaves nothing behind, whatever fails after (O_EXCL: nor can
    // it be given one later); where the file system cannot make one, a named one whose name goes
    // at once. If that name cannot go, the file is given up while it is still empty: what the
    // command would write into it would stay there after it.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0 || !noUnnamedFilesHere(errno)) return unnamed;
    const int fd = makeTemporaryFile(path);
    if (fd < 0 || removeName(path)) return fd;
    const int why = errno;
    closeDescriptor(fd);
    errno = why;
    return -1;
}

}  // namespace morvane

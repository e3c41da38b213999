/*
 * Makes a scratch file and unlinks it at once, so its contents last only while the returned
 * descriptor, or a duplicate of it, stays open.
 */
#include "cli/temporary_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace morvane {

int unnamedTemporary(std::string& path) {
    const char* directory = std::getenv("TMPDIR");
    path = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    if (path.back() != '/') path += '/';
    path += "morvane-XXXXXX";
    const std::string pattern = path;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        // Copying the string back could change errno, so it is carried across.
        const int why = errno;
        path = pattern;
        errno = why;
        return -1;
    }
    ::unlink(path.c_str());
    return fd;
}

}  // namespace morvane

#include "files/temporary_files.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>

#include "files/file_system.hpp"

namespace morvane {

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

int unnamedTemporary(std::string& path) {
    const char* directory = std::getenv("TMPDIR");
    path = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    if (path.back() != '/') path += '/';
    path += "morvane-XXXXXX";
    const int fd = makeTemporaryFile(path);
    if (fd >= 0) removeName(path);
    return fd;
}

}  // namespace morvane

/*
 * Fills a SystemCalls table with thin wrappers round the real calls, so their results and errno
 * reach the caller unchanged.
 */
#include "files/system_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace morvane {

SystemCalls realSystemCalls() {
    SystemCalls calls;
    // The system's open is variadic, so this gives it one fixed signature; the mode counts only
    // when the flags can create a file.
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.pread = [](int fd, void* buffer, std::size_t count, off_t offset) {
        return ::pread(fd, buffer, count, offset);
    };
    calls.read = [](int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); };
    calls.pwritev = [](int fd, const iovec* pieces, int count, off_t offset) {
        return ::pwritev(fd, pieces, count, offset);
    };
    calls.ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); };
    calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
    calls.stat = [](const char* path, struct stat* info) { return ::stat(path, info); };
    // The struct's default is false, so a table built elsewhere has to opt in.
    calls.usableFromTwoThreads = true;
    return calls;
}

}  // namespace morvane

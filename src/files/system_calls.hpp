#pragma once
// The handful of system calls the file slots make, gathered so that tests can put a failing one in
// place of the real one.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <functional>

namespace morvane {

struct SystemCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int fd)> close;
    std::function<ssize_t(int fd, void* buffer, std::size_t count, off_t offset)> pread;
    std::function<ssize_t(int fd, void* buffer, std::size_t count)> read;
    std::function<ssize_t(int fd, const iovec* pieces, int count, off_t offset)> pwritev;
    std::function<int(int fd, off_t length)> ftruncate;
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(const char* path, struct stat* info)> stat;
    // Whether two threads may make these calls at once, each on a file of its own.
    bool usableFromTwoThreads = false;
};

// The calls of the running system, usable from two threads.
SystemCalls realSystemCalls();

}  // namespace morvane

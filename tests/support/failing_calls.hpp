#pragma once
// System calls that fail on purpose: the real calls, except that chosen ones on a chosen file
// fail with a chosen errno, as a full disk, a broken device or a refusal would make them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/system_calls.hpp"

namespace morvane::testing {

struct FailingCalls {
    // Opening: for the named path, each open with these access flags fails with the errno.
    std::string openPath;
    std::map<int, int> openErrnoByAccess;  // O_RDWR / O_WRONLY / O_RDONLY -> errno
    int createErrno = 0;                   // an open with O_CREAT fails with this
    bool portPresent = true;               // what stat says of a serial port

    // Writing: after `writeBudget` bytes have gone to the named path's descriptor, writes fail
    // with `writeErrno` (a write that crosses the budget is cut short there).
    std::string writePath;
    long writeBudget = -1;
    int writeErrno = 0;
    // Free space, as a disk gives it: the files at these paths draw on one stock of `freeBytes`.
    // A write that would make one of them longer than the stock allows is cut short there, one
    // with nothing left to take fails with `fullErrno`; overwriting takes nothing, and a cut
    // gives back what it removes. Negative: no limit.
    std::vector<std::string> spacePaths;
    long freeBytes = -1;
    int fullErrno = ENOSPC;
    // The n-th write (counting from 1) to the named path fails with the errno, whatever the
    // other rules say.
    std::string nthWritePath;
    int nthWrite = 0;
    int nthWriteErrno = 0;
    // Reading: reads of the named path fail with `readErrno`.
    std::string readPath;
    int readErrno = 0;
    int closeErrno = 0;
    int truncateErrno = 0;     // every cut fails with this
    std::string truncatePath;  // only the cuts of this path, when one is named
    // Every write takes at most this many bytes (0: no cap), and the first `writeInterruptions`
    // writes and the first `readInterruptions` reads at positions are interrupted by a signal
    // before anything moves.
    std::size_t maxPerWrite = 0;
    int writeInterruptions = 0;
    int readInterruptions = 0;
    // Reads in order (read(2), as of a pipe): `reads` counts them, each takes at most
    // `maxPerRead` bytes (0: no cap), and once `streamBudget` bytes have come the next one fails
    // with `streamErrno`; an EINTR is that one read's only, as a signal's would be.
    int reads = 0;
    std::size_t maxPerRead = 0;
    long streamBudget = -1;
    int streamErrno = 0;

    std::map<int, std::string> pathOfFd;

    SystemCalls calls() {
        SystemCalls real = realSystemCalls();
        SystemCalls fake = real;
        // The rules keep counts and a stock of free space of their own, for one thread.
        fake.usableFromTwoThreads = false;
        fake.open = [this, real](const char* path, int flags, mode_t mode) {
            if (path == openPath) {
                if ((flags & O_CREAT) != 0 && createErrno != 0) return fail(createErrno);
                auto refusal = openErrnoByAccess.find(flags & O_ACCMODE);
                if ((flags & O_CREAT) == 0 && refusal != openErrnoByAccess.end())
                    return fail(refusal->second);
            }
            const int fd = real.open(path, flags, mode);
            if (fd >= 0) pathOfFd[fd] = path;
            return fd;
        };
        fake.pwritev = [this, real](int fd, const iovec* pieces, int count,
                                    off_t offset) -> ssize_t {
            if (writeInterruptions > 0) {
                --writeInterruptions;
                return fail(EINTR);
            }
            if (nthWrite > 0 && pathOfFd[fd] == nthWritePath && --nthWrite == 0)
                return fail(nthWriteErrno);
            if (drawsOnSpace(fd)) return writeWithinSpace(real, fd, pieces, count, offset);
            if (maxPerWrite > 0) {
                std::vector<iovec> capped;
                std::size_t left = maxPerWrite;
                for (int i = 0; i < count && left > 0; ++i) {
                    const std::size_t length = std::min(left, pieces[i].iov_len);
                    capped.push_back({pieces[i].iov_base, length});
                    left -= length;
                }
                return real.pwritev(fd, capped.data(), static_cast<int>(capped.size()), offset);
            }
            if (writeBudget >= 0 && pathOfFd[fd] == writePath) {
                if (writeBudget == 0) return fail(writeErrno);
                // Only what the budget leaves goes through: a short write, as a filling disk gives.
                std::vector<iovec> allowed;
                long left = writeBudget;
                for (int i = 0; i < count && left > 0; ++i) {
                    const long length = std::min(left, static_cast<long>(pieces[i].iov_len));
                    allowed.push_back({pieces[i].iov_base, static_cast<std::size_t>(length)});
                    left -= length;
                }
                const ssize_t put =
                    real.pwritev(fd, allowed.data(), static_cast<int>(allowed.size()), offset);
                if (put > 0) writeBudget -= put;
                return put;
            }
            return real.pwritev(fd, pieces, count, offset);
        };
        fake.pread = [this, real](int fd, void* buffer, std::size_t count,
                                  off_t offset) -> ssize_t {
            if (readInterruptions > 0) {
                --readInterruptions;
                return fail(EINTR);
            }
            if (readErrno != 0 && pathOfFd[fd] == readPath) return fail(readErrno);
            return real.pread(fd, buffer, count, offset);
        };
        fake.read = [this, real](int fd, void* buffer, std::size_t count) -> ssize_t {
            ++reads;
            if (streamBudget == 0) {
                if (streamErrno == EINTR) streamBudget = -1;
                return fail(streamErrno);
            }
            if (maxPerRead > 0) count = std::min(count, maxPerRead);
            if (streamBudget > 0) count = std::min(count, static_cast<std::size_t>(streamBudget));
            const ssize_t got = real.read(fd, buffer, count);
            if (got > 0 && streamBudget > 0) streamBudget -= got;
            return got;
        };
        fake.close = [this, real](int fd) {
            const int result = real.close(fd);
            pathOfFd.erase(fd);
            if (closeErrno != 0) return fail(closeErrno);
            return result;
        };
        fake.ftruncate = [this, real](int fd, off_t length) {
            if (truncateErrno != 0 && (truncatePath.empty() || pathOfFd[fd] == truncatePath))
                return fail(truncateErrno);
            if (!drawsOnSpace(fd)) return real.ftruncate(fd, length);
            const long before = sizeOf(fd);
            if (length - before > freeBytes) return fail(fullErrno);
            const int result = real.ftruncate(fd, length);
            if (result == 0) freeBytes -= length - before;
            return result;
        };
        fake.stat = [this, real](const char* path, struct stat* info) {
            if (std::strncmp(path, "/dev/ttyS", 9) == 0) {
                if (!portPresent) return fail(ENOENT);
                *info = {};
                info->st_mode = S_IFCHR | 0660;
                return 0;
            }
            return real.stat(path, info);
        };
        return fake;
    }

    bool drawsOnSpace(int fd) {
        return freeBytes >= 0 &&
               std::find(spacePaths.begin(), spacePaths.end(), pathOfFd[fd]) != spacePaths.end();
    }

    static long sizeOf(int fd) {
        struct stat info {};
        ::fstat(fd, &info);
        return static_cast<long>(info.st_size);
    }

    ssize_t writeWithinSpace(const SystemCalls& real, int fd, const iovec* pieces, int count,
                             off_t offset) {
        const long before = sizeOf(fd);
        // Bytes up to the file's end take no space; past it, as many as the stock holds.
        long left = std::max(0L, before - static_cast<long>(offset)) + freeBytes;
        std::vector<iovec> allowed;
        for (int i = 0; i < count && left > 0; ++i) {
            const long length = std::min(left, static_cast<long>(pieces[i].iov_len));
            allowed.push_back({pieces[i].iov_base, static_cast<std::size_t>(length)});
            left -= length;
        }
        if (allowed.empty()) {
            std::size_t wanted = 0;
            for (int i = 0; i < count; ++i) wanted += pieces[i].iov_len;
            if (wanted > 0) return fail(fullErrno);
        }
        const ssize_t put =
            real.pwritev(fd, allowed.data(), static_cast<int>(allowed.size()), offset);
        if (put > 0) freeBytes -= std::max(0L, static_cast<long>(offset) + put - before);
        return put;
    }

    static int fail(int errnoValue) {
        errno = errnoValue;
        return -1;
    }
};

// The same calls made one at a time under one lock, for a split that writes its two outputs on
// two threads: the rules' counts and stock of free space stay whole, while which output's write
// comes first is the threads' race, as on a real disk.
inline SystemCalls oneAtATime(SystemCalls calls) {
    auto lock = std::make_shared<std::mutex>();
    SystemCalls locked = calls;
    locked.open = [calls, lock](const char* path, int flags, mode_t mode) {
        const std::lock_guard held(*lock);
        return calls.open(path, flags, mode);
    };
    locked.close = [calls, lock](int fd) {
        const std::lock_guard held(*lock);
        return calls.close(fd);
    };
    locked.pread = [calls, lock](int fd, void* buffer, std::size_t count, off_t offset) {
        const std::lock_guard held(*lock);
        return calls.pread(fd, buffer, count, offset);
    };
    locked.read = [calls, lock](int fd, void* buffer, std::size_t count) {
        const std::lock_guard held(*lock);
        return calls.read(fd, buffer, count);
    };
    locked.pwritev = [calls, lock](int fd, const iovec* pieces, int count, off_t offset) {
        const std::lock_guard held(*lock);
        return calls.pwritev(fd, pieces, count, offset);
    };
    locked.ftruncate = [calls, lock](int fd, off_t length) {
        const std::lock_guard held(*lock);
        return calls.ftruncate(fd, length);
    };
    locked.fstat = [calls, lock](int fd, struct stat* info) {
        const std::lock_guard held(*lock);
        return calls.fstat(fd, info);
    };
    locked.stat = [calls, lock](const char* path, struct stat* info) {
        const std::lock_guard held(*lock);
        return calls.stat(path, info);
    };
    locked.usableFromTwoThreads = true;
    return locked;
}

}  // namespace morvane::testing

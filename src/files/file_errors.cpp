#include "files/file_errors.hpp"

#include <cerrno>
#include <iterator>

#include "errors/error_numbers.hpp"

namespace morvane {

namespace {

enum StepMask : std::uint8_t {
    kOpen = 1 << 0,
    kCreate = 1 << 1,
    kRead = 1 << 2,
    kWrite = 1 << 3,
    kCut = 1 << 4,
    kClose = 1 << 5,
    kOpening = kOpen | kCreate,
    kTransfer = kRead | kWrite,
    kAny = 0x3F,
};

struct ErrnoRow {
    int errnoValue;
    std::uint8_t steps;
    std::uint16_t error;
};

// The first row that matches both the errno and the step decides. The error numbers are the ones
// a program of this kind has always given its users for the same trouble; each row says why the
// system's reason is that trouble.
// clang-format off
constexpr ErrnoRow kErrnoTable[] = {
    // A directory part that is missing or is not a directory: the path, not the file, is wrong.
    {ENOENT, kOpening, error::kPathNotFound},
    {ENOTDIR, kOpening, error::kPathNotFound},
    // Names the file system cannot take.
    {ENAMETOOLONG, kOpening, error::kBadFileName},
    {EINVAL, kOpening, error::kBadFileName},
    {EILSEQ, kOpening, error::kBadFileName},
    {ELOOP, kOpening, error::kBadFileName},
    // Another holds the file: a running program (ETXTBSY), a lease or a mandatory lock (EAGAIN:
    // on a regular file no read or write waits, so EAGAIN there is a lock held by another, the
    // streams that may say "nothing yet" are polled before this table is asked), a mounted
    // device (EBUSY); or the medium cannot be written (EROFS). Each is a sharing refusal, which
    // is "Permission denied", the error for a file that is there but may not be used now.
    {ETXTBSY, kAny, error::kPermissionDenied},
    {EAGAIN, kAny, error::kPermissionDenied},
    {EBUSY, kAny, error::kPermissionDenied},
    {EROFS, kAny, error::kPermissionDenied},
    // No room for another directory entry or inode when a file is made; no room for its bytes.
    // A read that meets ENOSPC (a network or FUSE file system that fetches or unpacks into a
    // full cache) is a fault of the device under the file, below, with its reason shown.
    {ENOSPC, kCreate, error::kTooManyFiles},
    {EDQUOT, kCreate, error::kTooManyFiles},
    {ENOSPC, kWrite | kCut | kClose, error::kDiskFull},
    {EDQUOT, kWrite | kCut | kClose, error::kDiskFull},
    // Refusals: no permission, a directory where a file is wanted, a descriptor without the
    // access asked for, no descriptor left, a name already taken.
    {EACCES, kAny, error::kPathFileAccessError},
    {EPERM, kAny, error::kPathFileAccessError},
    {EISDIR, kAny, error::kPathFileAccessError},
    {EBADF, kAny, error::kPathFileAccessError},
    {EMFILE, kOpening, error::kPathFileAccessError},
    {ENFILE, kOpening, error::kPathFileAccessError},
    {EEXIST, kOpening, error::kPathFileAccessError},
    {ENOMEM, kAny, error::kOutOfMemory},
    // The device rather than the file: it failed, is gone, has no medium or the wrong one.
    {EIO, kAny, error::kDeviceIoError},
    {ENXIO, kAny, error::kDeviceUnavailable},
    {ENODEV, kAny, error::kDeviceUnavailable},
    {ENOMEDIUM, kAny, error::kDiskNotReady},
    {EMEDIUMTYPE, kAny, error::kDiskMediaError},
    // A position that cannot be set (a pipe, a socket) or is past what the file may hold.
    {ESPIPE, kTransfer | kCut, error::kBadRecordNumber},
    {EFBIG, kTransfer | kCut, error::kBadRecordNumber},
    {EOVERFLOW, kTransfer | kCut, error::kBadRecordNumber},
    {EINVAL, kTransfer | kCut, error::kPathFileAccessError},
};
// clang-format on

std::uint8_t maskOf(FileStep step) noexcept {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(step));
}

}  // namespace

std::uint16_t errorForErrno(FileStep step, int errnoValue) noexcept {
    const std::uint8_t mask = maskOf(step);
    for (const ErrnoRow& row : kErrnoTable)
        if (row.errnoValue == errnoValue && (row.steps & mask) != 0) return row.error;
    // Anything else: a refusal when opening, a device fault once the file is open (ENOSPC on a
    // read among them).
    switch (step) {
        case FileStep::Open:
        case FileStep::Create: return error::kPathFileAccessError;
        default: return error::kDeviceIoError;
    }
}

bool refusalAllowsLessAccess(int errnoValue) noexcept {
    switch (errnoValue) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EISDIR:
        case EAGAIN: return true;
        default: return false;
    }
}

}  // namespace morvane

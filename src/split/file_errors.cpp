#include "split/file_errors.hpp"

#include <cerrno>
#include <iterator>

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

// The first row that matches both the errno and the step decides.
// clang-format off
constexpr ErrnoRow kErrnoTable[] = {
    // A directory part that is missing or is not a directory.
    {ENOENT, kOpening, 76},
    {ENOTDIR, kOpening, 76},
    // Names the file system cannot take.
    {ENAMETOOLONG, kOpening, kBadFileName},
    {EINVAL, kOpening, kBadFileName},
    {EILSEQ, kOpening, kBadFileName},
    {ELOOP, kOpening, kBadFileName},
    // Sharing, lock and lease conflicts, and media that cannot be written.
    {ETXTBSY, kAny, 70},
    {EAGAIN, kAny, 70},
    {EBUSY, kAny, 70},
    {EROFS, kAny, 70},
    // No room for another directory entry or inode when a file is made; no room for its bytes.
    {ENOSPC, kCreate, 67},
    {EDQUOT, kCreate, 67},
    {ENOSPC, kWrite | kCut | kClose, kDiskFull},
    {EDQUOT, kWrite | kCut | kClose, kDiskFull},
    // Refusals.
    {EACCES, kAny, kPathFileAccessError},
    {EPERM, kAny, kPathFileAccessError},
    {EISDIR, kAny, kPathFileAccessError},
    {EBADF, kAny, kPathFileAccessError},
    {EMFILE, kOpening, kPathFileAccessError},
    {ENFILE, kOpening, kPathFileAccessError},
    {EEXIST, kOpening, kPathFileAccessError},
    {ENOMEM, kAny, kOutOfMemory},
    // The device rather than the file.
    {EIO, kAny, 57},
    {ENXIO, kAny, kDeviceUnavailable},
    {ENODEV, kAny, kDeviceUnavailable},
    {ENOMEDIUM, kAny, 71},
    {EMEDIUMTYPE, kAny, 72},
    // A position that cannot be set or is past what the file may hold.
    {ESPIPE, kTransfer | kCut, kBadRecordNumber},
    {EFBIG, kTransfer | kCut, kBadRecordNumber},
    {EOVERFLOW, kTransfer | kCut, kBadRecordNumber},
    {EINVAL, kTransfer | kCut, kPathFileAccessError},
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
    // Anything else: a refusal when opening, a device fault once the file is open.
    switch (step) {
        case FileStep::Open:
        case FileStep::Create: return kPathFileAccessError;
        default: return 57;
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

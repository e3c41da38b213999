#pragma once
// Which error number a refusal or failure of the file system becomes. Every errno the slots can
// meet is decided in one table, by the step that met it.

#include <cstdint>

namespace morvane {

enum class FileStep : std::uint8_t {
    Open,    // opening an existing file, in any of the three kinds of access
    Create,  // creating a missing file
    Read,
    Write,
    Cut,
    Close,
};

// Error numbers the slots raise themselves, not from an errno.
inline constexpr std::uint16_t kBadFileNameOrNumber = 52;
inline constexpr std::uint16_t kBadFileMode = 54;
inline constexpr std::uint16_t kDiskFull = 61;
inline constexpr std::uint16_t kBadRecordNumber = 63;
inline constexpr std::uint16_t kBadFileName = 64;
inline constexpr std::uint16_t kDeviceUnavailable = 68;
inline constexpr std::uint16_t kPathFileAccessError = 75;
inline constexpr std::uint16_t kOutOfMemory = 7;

std::uint16_t errorForErrno(FileStep step, int errnoValue) noexcept;

// Whether a refused open may be tried again with less access (writing only, then reading only).
bool refusalAllowsLessAccess(int errnoValue) noexcept;

}  // namespace morvane

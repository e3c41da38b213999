#pragma once
// The error numbers the program raises, by name. Their texts are the message table's entries
// 0x1000 + n; the report shows the text, never the number.

#include <cstdint>

namespace morvane::error {

inline constexpr std::uint16_t kIllegalFunctionCall = 5;
inline constexpr std::uint16_t kOutOfMemory = 7;
inline constexpr std::uint16_t kOutOfStringSpace = 14;
inline constexpr std::uint16_t kInternalError = 51;
inline constexpr std::uint16_t kBadFileNameOrNumber = 52;
inline constexpr std::uint16_t kFileNotFound = 53;
inline constexpr std::uint16_t kBadFileMode = 54;
inline constexpr std::uint16_t kFileAlreadyOpen = 55;
inline constexpr std::uint16_t kDeviceIoError = 57;
inline constexpr std::uint16_t kDiskFull = 61;
inline constexpr std::uint16_t kInputPastEnd = 62;
inline constexpr std::uint16_t kBadRecordNumber = 63;
inline constexpr std::uint16_t kBadFileName = 64;
inline constexpr std::uint16_t kTooManyFiles = 67;
inline constexpr std::uint16_t kDeviceUnavailable = 68;
inline constexpr std::uint16_t kPermissionDenied = 70;
inline constexpr std::uint16_t kDiskNotReady = 71;
inline constexpr std::uint16_t kDiskMediaError = 72;
inline constexpr std::uint16_t kPathFileAccessError = 75;
inline constexpr std::uint16_t kPathNotFound = 76;

}  // namespace morvane::error

#pragma once
// Every text the program's ends write: the error messages by number and the fixed pieces of the
// report, kept in one stored block that the lookup scans.

#include <cstdint>
#include <string_view>

namespace morvane {

// Keys of the report pieces and prompts.
namespace message {
inline constexpr std::uint16_t kRedoFromStart = 0x8000;
inline constexpr std::uint16_t kHitAnyKey = 0x8007;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kBreak = 0x800D;
inline constexpr std::uint16_t kRunTimeError = 0x9AFF;
inline constexpr std::uint16_t kUnprintable = 0x10FF;

inline constexpr std::uint16_t kStringSpaceCorrupt = 0x9000;
inline constexpr std::uint16_t kRuntimeInitialization = 0x9801;
inline constexpr std::uint16_t kStartUpOutOfMemory = 0x9802;
inline constexpr std::uint16_t kStackOverflow = 0x9A00;
inline constexpr std::uint16_t kIntegerDivide = 0x9A03;

// Where the classes that are reported differently begin.
inline constexpr std::uint16_t kFirstWithoutLocation = 0x9400;
inline constexpr std::uint16_t kFirstStartUpFailure = 0x9800;
inline constexpr std::uint16_t kFirstFatal = 0x9A00;
}  // namespace message

// The stored block: the marker "<<FMSG>>", then per entry its key (low byte first), its text and
// a zero byte, and last the key 0xFFFF.
std::string_view storedMessageTable() noexcept;

// key < 256 is an error number n and is looked up as 0x1000 + n; a key without an entry gives the
// text of 0x10FF. The view points into the stored block and lives as long as the program.
std::string_view messageText(std::uint16_t key) noexcept;

}  // namespace morvane

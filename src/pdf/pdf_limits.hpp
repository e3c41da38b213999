#pragma once
// How much of a document one split takes on, and the end of a split that meets one of those
// bounds. A hostile file is small and asks for much: a few megabytes of compressed objects that
// decode to gigabytes, a page tree deep enough to exhaust the stack of a recursive walk, or more
// pages than memory holds. The bounds lie far beyond what a document made by a program needs.

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane {

// Bytes that the streams read for the document's own structure (object streams, cross-reference
// streams) may decode to, all of them together and one of them; page content is copied, never
// decoded. libqpdf holds a stream's decoded bytes whole, and twice for a moment when it has them.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{128} << 20;
inline constexpr std::size_t kMaxPageTreeDepth = 256;
inline constexpr std::uint64_t kMaxPages = 1000000;

// Thrown through libqpdf when a bound is met; deliberately not a std::exception, so that no
// handler of the library's takes it for damage to recover from.
struct LimitReached {
    std::string why;
    std::string remedy;
};

}  // namespace morvane

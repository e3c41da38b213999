#pragma once
// Dealing a block's pages to the two outputs: the pages go to them in turn, a long page as a
// piece of the block where it lies, short ones copied together so that each output's share of
// the block is a few long pieces for one gathered write. The form feeds are found 64 bytes at a
// time with the widest vector instructions the processor has, chosen when the program runs;
// where pages are a few bytes long, a stretch of them is sorted into both outputs at once
// instead of page by page.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane {

inline constexpr std::size_t kDealtChunk = 64;
// A page shorter than this is copied beside the output's other short pages; a longer one is
// written from the block. So a block of B bytes holds at most B / kCopiedBelow long pieces, each
// with a run of short pages before it.
inline constexpr std::size_t kCopiedBelow = 2048;
// How far past a block's bytes, and past a share's staged bytes, dealing may read and write: it
// moves bytes in whole vectors.
inline constexpr std::size_t kDealingSlack = 2 * kDealtChunk;

// One output's part of a block.
struct OutputShare {
    iovec* pieces = nullptr;
    std::size_t pieceCount = 0;
    std::uint8_t* staging = nullptr;  // room for the block's bytes and kDealingSlack more
    std::size_t staged = 0;
    std::size_t size = 0;  // the bytes of its pieces

    void clear() { pieceCount = staged = size = 0; }
};

enum class FormFeedScan : std::uint8_t {
    Plain,   // any processor: eight bytes at a time in ordinary registers, memchr over long pages
    Avx2,    // 32-byte compares and byte shuffles
    Avx512,  // 64-byte compares and byte shuffles
    Avx512Compress,  // 64-byte compares, and short pages sorted by byte compression (VBMI2)
};

// The fastest scan this processor runs.
FormFeedScan bestFormFeedScan() noexcept;
bool formFeedScanRuns(FormFeedScan scan) noexcept;
std::string_view formFeedScanName(FormFeedScan scan) noexcept;

// Deals `size` bytes of `block` (followed by kDealingSlack readable bytes): the first page to
// `first`, the next to `second`, and so on, a page ending after each form feed. The shares are
// added to, not cleared. Returns the form feeds found.
std::size_t dealPages(FormFeedScan scan, const std::uint8_t* block, std::size_t size,
                      OutputShare& first, OutputShare& second) noexcept;

}  // namespace morvane

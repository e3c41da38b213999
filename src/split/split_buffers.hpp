#pragma once
// The memory a split works in, taken in one piece before the first read: the block read from the
// document, each output's copy of its short pages, each output's old bytes under the block (to
// put back), and where the block's pages end.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

#include "files/aligned_bytes.hpp"
#include "split/output.hpp"

namespace morvane {

class SplitBuffers {
public:
    // Half a megabyte: measured against 256 KiB on the real binary, a twelfth less time with 4 KiB
    // pages and nearer cp's time without a form feed, for half a megabyte more memory.
    static constexpr std::size_t kBlockSize = 512 * 1024;
    // A page shorter than this is copied beside the output's other short pages; a longer one is
    // written from the block where it lies. So a block holds at most kBlockSize / kCopiedBelow
    // long pages, each of them a piece with a run of short ones before it.
    static constexpr std::size_t kCopiedBelow = 2048;
    static constexpr std::size_t kPiecesPerOutput = 2 * (kBlockSize / kCopiedBelow) + 2;

    // Raises 7 "Out of memory" when the memory cannot be had.
    SplitBuffers();

    std::uint8_t* block() const { return block_; }
    std::uint8_t* staging(int output) {
        return output == slotOf(Output::Odd) ? oddStaging_ : evenStaging_;
    }
    std::uint8_t* oldBytes(int output) {
        return output == slotOf(Output::Odd) ? oddOld_ : evenOld_;
    }
    iovec* pieces(int output) { return output == slotOf(Output::Odd) ? oddPieces_ : evenPieces_; }
    // Room for the end of every page of a block, were every byte a form feed.
    std::uint32_t* pageEnds() const { return pageEnds_; }

private:
    AlignedBytes memory_;
    std::uint8_t* block_ = nullptr;
    std::uint8_t* oddStaging_ = nullptr;
    std::uint8_t* evenStaging_ = nullptr;
    std::uint8_t* oddOld_ = nullptr;
    std::uint8_t* evenOld_ = nullptr;
    iovec* oddPieces_ = nullptr;
    iovec* evenPieces_ = nullptr;
    std::uint32_t* pageEnds_ = nullptr;
};

}  // namespace morvane

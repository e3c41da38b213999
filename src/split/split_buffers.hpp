#pragma once
// The memory a split works in, taken in one piece before the first read: a ring of blocks read
// from the document, each with each output's copy of its short pages, its pieces and the old
// bytes under its share (to put back); and where a block's pages end, worked out only when a
// failure needs it.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

#include "files/aligned_bytes.hpp"
#include "split/output.hpp"
#include "split/page_dealing.hpp"

namespace morvane {

class SplitBuffers {
public:
    // Half a megabyte: measured against 256 KiB on the real binary, a twelfth less time with 4 KiB
    // pages and nearer cp's time without a form feed, for half a megabyte more memory. Blocks of
    // a megabyte or more were slower here, and erratically so.
    static constexpr std::size_t kBlockSize = 512 * 1024;
    // Blocks read ahead while the outputs are written on threads of their own: room for one
    // writer to run a few blocks ahead of the other, and for the reading to go on while the blocks
    // written are told kTellEvery at a time. With 1 GiB of 4 KiB pages, against cp: 0.76-0.80
    // with four blocks, the writers in step and the teller woken at every block; 0.55-0.60 with
    // six, three at a time; eight were no faster.
    static constexpr std::size_t kRingBlocks = 6;
    static constexpr std::size_t kTellEvery = 3;
    static constexpr std::size_t kPiecesPerOutput = 2 * (kBlockSize / kCopiedBelow) + 2;

    // Raises 7 "Out of memory" when the memory cannot be had.
    explicit SplitBuffers(std::size_t blocks = 1);

    std::size_t blocks() const { return blocks_; }
    // Each block has kDealingSlack readable bytes after its kBlockSize.
    std::uint8_t* block(std::size_t index) const;
    std::uint8_t* staging(std::size_t index, Output output) const;
    iovec* pieces(std::size_t index, Output output) const;
    std::uint8_t* oldBytes(std::size_t index, Output output) const;
    // Room for the end of every page of a block, were every byte a form feed.
    std::uint32_t* pageEnds() const { return pageEnds_; }

private:
    AlignedBytes memory_;
    std::size_t blocks_;
    std::uint8_t* ring_ = nullptr;
    std::uint32_t* pageEnds_ = nullptr;
};

}  // namespace morvane

#include "split/split_buffers.hpp"

namespace morvane {

namespace {

// Every area starts on a memory page of its own.
constexpr std::size_t kDealtArea =
    AlignedBytes::roundedUp(SplitBuffers::kBlockSize + kDealingSlack);
constexpr std::size_t kOldArea = AlignedBytes::roundedUp(SplitBuffers::kBlockSize);
constexpr std::size_t kPiecesArea =
    AlignedBytes::roundedUp(SplitBuffers::kPiecesPerOutput * sizeof(iovec));
// A block of the ring: its bytes, the two outputs' staged bytes, their pieces, their old bytes.
constexpr std::size_t kRingEntry = 3 * kDealtArea + 2 * kPiecesArea + 2 * kOldArea;
constexpr std::size_t kEndsArea =
    AlignedBytes::roundedUp(SplitBuffers::kBlockSize * sizeof(std::uint32_t));

constexpr std::size_t wholeFor(std::size_t blocks) { return blocks * kRingEntry + kEndsArea; }

}  // namespace

// Only the pages that are touched take memory: the staging of a block of long pages, the old
// bytes of fresh outputs, the page ends of a split that meets no failure stay untouched.
SplitBuffers::SplitBuffers(std::size_t blocks) : memory_(wholeFor(blocks)), blocks_(blocks) {
    ring_ = memory_.data();
    pageEnds_ = reinterpret_cast<std::uint32_t*>(ring_ + blocks * kRingEntry);
}

std::uint8_t* SplitBuffers::block(std::size_t index) const { return ring_ + index * kRingEntry; }

std::uint8_t* SplitBuffers::staging(std::size_t index, Output output) const {
    return block(index) + (output == Output::Odd ? 1 : 2) * kDealtArea;
}

iovec* SplitBuffers::pieces(std::size_t index, Output output) const {
    return reinterpret_cast<iovec*>(block(index) + 3 * kDealtArea +
                                    (output == Output::Odd ? 0 : kPiecesArea));
}

std::uint8_t* SplitBuffers::oldBytes(std::size_t index, Output output) const {
    return block(index) + 3 * kDealtArea + 2 * kPiecesArea + (output == Output::Odd ? 0 : kOldArea);
}

}  // namespace morvane

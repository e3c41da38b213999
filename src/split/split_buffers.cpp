#include "split/split_buffers.hpp"

namespace morvane {

namespace {

// Every area starts on a memory page of its own.
constexpr std::size_t kBytesArea = AlignedBytes::roundedUp(SplitBuffers::kBlockSize);
constexpr std::size_t kPiecesArea =
    AlignedBytes::roundedUp(SplitBuffers::kPiecesPerOutput * sizeof(iovec));
constexpr std::size_t kEndsArea =
    AlignedBytes::roundedUp(SplitBuffers::kBlockSize * sizeof(std::uint32_t));
constexpr std::size_t kWhole = 5 * kBytesArea + 2 * kPiecesArea + kEndsArea;

}  // namespace

// Only the pages that are touched take memory: the page ends of a block of long pages, the old
// bytes of fresh outputs stay untouched.
SplitBuffers::SplitBuffers() : memory_(kWhole) {
    std::uint8_t* at = memory_.data();
    auto take = [&at](std::size_t size) {
        std::uint8_t* area = at;
        at += size;
        return area;
    };
    block_ = take(kBytesArea);
    oddStaging_ = take(kBytesArea);
    evenStaging_ = take(kBytesArea);
    oddOld_ = take(kBytesArea);
    evenOld_ = take(kBytesArea);
    oddPieces_ = reinterpret_cast<iovec*>(take(kPiecesArea));
    evenPieces_ = reinterpret_cast<iovec*>(take(kPiecesArea));
    pageEnds_ = reinterpret_cast<std::uint32_t*>(take(kEndsArea));
}

}  // namespace morvane

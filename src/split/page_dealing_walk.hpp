#pragma once
// The walk over a block that every scan of page_dealing shares, included by each scan's own file
// with its processor-specific parts. Everything here has internal linkage: each file compiles
// it for its own instruction set, and no copy of one may stand in for another's.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "split/form_feed.hpp"
#include "split/page_dealing.hpp"

namespace morvane {
namespace {

// Which bytes of a 64-bit mask come after an odd number of the set bits before them.
inline std::uint64_t afterOddCount(std::uint64_t marks) {
    std::uint64_t parity = marks;
    parity ^= parity << 1;
    parity ^= parity << 2;
    parity ^= parity << 4;
    parity ^= parity << 8;
    parity ^= parity << 16;
    parity ^= parity << 32;
    return parity ^ marks;
}

// A short page copied `Width` bytes at a time, up to Width - 1 bytes more than asked.
template <std::size_t Width>
inline void copyInWidths(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    for (std::size_t at = 0; at < length; at += Width) std::memcpy(to + at, from + at, Width);
}

inline void addStaged(OutputShare& share, std::size_t count) {
    std::uint8_t* const at = share.staging + share.staged;
    iovec* const last = share.pieceCount > 0 ? &share.pieces[share.pieceCount - 1] : nullptr;
    if (last != nullptr && static_cast<std::uint8_t*>(last->iov_base) + last->iov_len == at)
        last->iov_len += count;
    else
        share.pieces[share.pieceCount++] = {at, count};
    share.staged += count;
    share.size += count;
}

// Scan provides:
//   static std::uint64_t formFeeds(const std::uint8_t* chunk): bit i set where chunk[i] is 12;
//   static constexpr std::size_t kCopyWidth: the bytes a short page is copied in at a time;
//   static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
//     std::uint8_t* a, std::uint8_t* b): the chunk's bytes marked in toA packed at a, those
//     marked in toB at b, each writing up to 64 bytes more than it packs;
template <class Scan>
class Walk {
public:
    Walk(const std::uint8_t* block, std::size_t size, OutputShare& first, OutputShare& second)
        : block_(block), size_(size), shares_{&first, &second} {}

    std::size_t run() {
        std::size_t at = 0;
        while (at + kDealtChunk <= size_) {
            const std::uint64_t marks = Scan::formFeeds(block_ + at);
            if (marks != 0) {
                takeChunk(at, marks);
            } else {
                // Inside a long page the C library's search runs faster than a chunk at a time.
                const void* next = std::memchr(block_ + at, kFormFeed, size_ - at);
                if (next == nullptr) {
                    at = size_;
                    break;
                }
                const std::size_t found =
                    static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - block_);
                at = found - found % kDealtChunk;
                continue;
            }
            at += kDealtChunk;
        }
        if (at < size_) {
            std::uint64_t marks = 0;
            for (std::size_t i = at; i < size_; ++i)
                if (block_[i] == kFormFeed) marks |= std::uint64_t{1} << (i - at);
            if (marks != 0) takeChunk(at, marks);
        }
        if (pageStart_ < size_) addPage(size_);
        return formFeeds_;
    }

private:
    static int lowest(std::uint64_t marks) { return __builtin_ctzll(marks); }
    static int count(std::uint64_t marks) { return __builtin_popcountll(marks); }

    void takeChunk(std::size_t at, std::uint64_t marks) {
        // The page that runs into the chunk ends at its first form feed.
        addPage(at + static_cast<std::size_t>(lowest(marks)) + 1);
        marks &= marks - 1;
        if (count(marks) >= kSortedFrom) {
            sortChunk(at, marks);
            return;
        }
        for (; marks != 0; marks &= marks - 1)
            addPage(at + static_cast<std::size_t>(lowest(marks)) + 1);
    }

    // The pages that begin and end inside the chunk, all short, sorted into both outputs at once.
    void sortChunk(std::size_t at, std::uint64_t marks) {
        const int from = static_cast<int>(pageStart_ - at);
        const int last = 63 - __builtin_clzll(marks);
        const std::uint64_t range =
            (last == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1) &
            ~((std::uint64_t{1} << from) - 1);
        const std::uint64_t toOther = range & afterOddCount(marks);
        const std::uint64_t toCurrent = range & ~toOther;
        OutputShare& current = *shares_[turn_];
        OutputShare& other = *shares_[turn_ ^ 1];
        Scan::sort(block_ + at, toCurrent, toOther, current.staging + current.staged,
                   other.staging + other.staged);
        if (toCurrent != 0) addStaged(current, static_cast<std::size_t>(count(toCurrent)));
        if (toOther != 0) addStaged(other, static_cast<std::size_t>(count(toOther)));
        const int pages = count(marks);
        formFeeds_ += static_cast<std::size_t>(pages);
        turn_ ^= pages & 1;
        pageStart_ = at + static_cast<std::size_t>(last) + 1;
    }

    void addPage(std::size_t end) {
        OutputShare& share = *shares_[turn_];
        const std::size_t length = end - pageStart_;
        const std::uint8_t* const from = block_ + pageStart_;
        if (length >= kCopiedBelow) {
            share.pieces[share.pieceCount++] = {const_cast<std::uint8_t*>(from), length};
            share.size += length;
        } else {
            copyInWidths<Scan::kCopyWidth>(share.staging + share.staged, from, length);
            addStaged(share, length);
        }
        if (block_[end - 1] == kFormFeed) {
            ++formFeeds_;
            turn_ ^= 1;
        }
        pageStart_ = end;
    }

    // Below this many pages wholly inside a chunk, taking them one by one is as quick.
    static constexpr int kSortedFrom = 4;

    const std::uint8_t* block_;
    std::size_t size_;
    OutputShare* shares_[2];
    std::size_t pageStart_ = 0;
    std::size_t formFeeds_ = 0;
    int turn_ = 0;
};

}  // namespace
}  // namespace morvane

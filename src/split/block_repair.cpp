/*
 * Works out from two outputs' write results which failure comes first in the document and how much
 * each output keeps. BlockPages cuts the block after each form feed. byteOf turns a count within
 * one output's share into a block position, and shareBefore turns that position back into counts.
 */
#include "split/block_repair.hpp"

#include <algorithm>
#include <cstring>

#include "split/form_feed.hpp"

namespace morvane {

BlockPages::BlockPages(const std::uint8_t* bytes, std::size_t size, int firstWriter,
                       std::uint32_t* ends)
    : bytes_(bytes), size_(size), first_(firstWriter), ends_(ends) {
    std::size_t start = 0;
    while (start < size) {
        const void* formFeed = std::memchr(bytes + start, kFormFeed, size - start);
        const std::size_t end =
            formFeed
                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(formFeed) - bytes) + 1
                : size;
        ends_[count_++] = static_cast<std::uint32_t>(end);
        start = end;
    }
}

std::size_t BlockPages::breaksBefore(std::size_t at) const {
    std::size_t breaks = 0;
    // The last page may end without a form feed, so its last byte is tested.
    for (std::size_t page = 0; page < count_ && end(page) <= at; ++page)
        if (bytes_[end(page) - 1] == kFormFeed) ++breaks;
    return breaks;
}

std::size_t BlockPages::shareBefore(int writer, std::size_t at) const {
    std::size_t share = 0;
    for (std::size_t page = 0; page < count_ && start(page) < at; ++page)
        if (writerOf(page) == writer) share += std::min(end(page), at) - start(page);
    return share;
}

// With pages of 10, 5 and 8 bytes, the first writer's n = 12 skips page 0, leaving 2, and gives 15
// + 2 = 17.
std::size_t BlockPages::byteOf(int writer, std::size_t n) const {
    for (std::size_t page = 0; page < count_; ++page) {
        if (writerOf(page) != writer) continue;
        const std::size_t length = end(page) - start(page);
        if (n < length) return start(page) + n;
        n -= length;
    }
    return size_;
}

bool needsRepair(const ShareWrite (&writes)[2]) {
    for (const ShareWrite& write : writes)
        if (!write.remembered || write.failedAfter) return true;
    return false;
}

BlockRepair planBlockRepair(const ShareWrite (&writes)[2], const BlockPages& pages) {
    BlockRepair repair;
    // This outranks any failure; `failed`, `at` and `keep` stay at their defaults.
    if (!writes[0].remembered || !writes[1].remembered) {
        repair.kind = BlockRepair::Kind::InOrder;
        return repair;
    }
    for (int writer = 0; writer < 2; ++writer) {
        if (!writes[writer].failedAfter) continue;
        const std::size_t at = pages.byteOf(writer, *writes[writer].failedAfter);
        // Positions tie only when both are the block's size; the strict comparison then keeps
        // writer 0.
        if (repair.failed < 0 || at < repair.at) {
            repair.failed = writer;
            repair.at = at;
        }
    }
    if (repair.failed < 0) return repair;
    // In the 10, 5, 8 example, failing at 17 keeps 12 and 5 bytes.
    for (int writer = 0; writer < 2; ++writer)
        repair.keep[writer] = pages.shareBefore(writer, repair.at);
    repair.kind = writes[repair.failed].diskFull ? BlockRepair::Kind::AgainInOrder
                                                 : BlockRepair::Kind::TakeBackPast;
    return repair;
}

}  // namespace morvane

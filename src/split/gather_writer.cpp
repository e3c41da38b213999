/*
 * Gathers one output's bytes as a list of pieces in the share and hands them to the slots in one
 * gathered write. Bytes reach the list through add(), which refers to memory where it lies, or
 * through put() and staged(), which use the staging area. A flush empties pieces and staging
 * together, since staged pieces point into that area.
 */
#include "split/gather_writer.hpp"

#include <algorithm>

namespace morvane {

std::uint8_t* GatherWriter::stagingFor(std::size_t length) {
    if (share_.staged + length > stagingSize_ || share_.pieceCount == maxPieces_ ||
        share_.size + length > maxBytes_)
        flush();
    return share_.staging + share_.staged;
}

std::span<std::uint8_t> GatherWriter::stagingRoom() {
    if (share_.staged == stagingSize_) flush();
    return std::span(share_.staging + share_.staged, stagingSize_ - share_.staged);
}

void GatherWriter::staged(std::size_t length) {
    // Only a staged piece may grow, because its end is where the next staged bytes begin.
    if (lastPieceStaged_) {
        share_.pieces[share_.pieceCount - 1].iov_len += length;
        share_.size += length;
    } else {
        add({share_.staging + share_.staged, length});
        lastPieceStaged_ = true;
    }
    share_.staged += length;
}

void GatherWriter::add(iovec piece) {
    while (piece.iov_len > 0) {
        if (share_.pieceCount == maxPieces_ || share_.size == maxBytes_) flush();
        // With maxBytes_ 100 and 70 gathered, a piece of 50 goes in as 30, then a flush, then 20.
        const std::size_t now = std::min(piece.iov_len, maxBytes_ - share_.size);
        share_.pieces[share_.pieceCount++] = {piece.iov_base, now};
        share_.size += now;
        piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + now;
        piece.iov_len -= now;
    }
    lastPieceStaged_ = false;
}

void GatherWriter::put(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::span<std::uint8_t> room = stagingRoom();
        const std::size_t count = std::min(bytes.size(), room.size());
        std::copy_n(bytes.data(), count, room.data());
        staged(count);
        bytes = bytes.subspan(count);
    }
}

void GatherWriter::flush() {
    // Kept before clear() sets it to zero, for the callback below.
    const std::size_t size = share_.size;
    if (share_.pieceCount > 0) {
        const RunOutcome outcome = write(size);
        if (outcome.failure) slots_.failWrite(*outcome.failure);
    }
    share_.clear();
    lastPieceStaged_ = false;
    if (size > 0 && written_) written_(size);
}

RunOutcome GatherWriter::write(std::size_t limit) {
    return slots_.writeGathered(slot_, std::span<const iovec>(share_.pieces, share_.pieceCount),
                                limit);
}

}  // namespace morvane

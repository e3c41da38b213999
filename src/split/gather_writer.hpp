#pragma once
// One output's bytes gathered for few writes: pieces of memory that stays put until they are
// written (a block, a window of the document), and short stretches copied together into a
// staging area, joined into one piece. They go out through FileSlots::writeGathered, at most
// `maxPieces` pieces and `maxBytes` bytes at a time: one write of more than a split's block took
// longer than two of it.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "files/file_slots.hpp"
#include "split/page_dealing.hpp"

namespace morvane {

class GatherWriter {
public:
    // The share's pieces and staging are what the writer fills: `maxPieces` iovecs and
    // `stagingSize` bytes. `written`, where given, is called after each write with its bytes.
    GatherWriter(FileSlots& slots, int slot, OutputShare& share, std::size_t maxPieces,
                 std::size_t stagingSize, std::size_t maxBytes,
                 std::function<void(std::size_t)> written = {})
        : slots_(slots),
          slot_(slot),
          share_(share),
          maxPieces_(maxPieces),
          stagingSize_(stagingSize),
          maxBytes_(maxBytes),
          written_(std::move(written)) {}
    GatherWriter(const GatherWriter&) = delete;
    GatherWriter& operator=(const GatherWriter&) = delete;

    // Room for `length` more bytes in the staging, and for the piece they may need: what is
    // gathered is written first where it would not fit.
    std::uint8_t* stagingFor(std::size_t length);
    std::size_t stagingLeft() const { return stagingSize_ - share_.staged; }
    // The staging's room, written first where none is left.
    std::span<std::uint8_t> stagingRoom();
    // The bytes just copied to the staging join the last piece when it ends where they begin.
    void staged(std::size_t length);
    // Bytes that stay where they are until written: split where a write would take too many.
    void add(iovec piece);
    // Bytes copied into the staging, written as it fills.
    void put(std::span<const std::uint8_t> bytes);

    // Writes everything gathered and starts again empty; raises what a write met.
    void flush();
    // Writes the first `limit` bytes of what is gathered, a failure said, not raised: for a
    // share whose failure the split puts right itself.
    RunOutcome write(std::size_t limit);

private:
    FileSlots& slots_;
    const int slot_;
    OutputShare& share_;
    const std::size_t maxPieces_;
    const std::size_t stagingSize_;
    const std::size_t maxBytes_;
    std::function<void(std::size_t)> written_;
    bool lastPieceStaged_ = false;
};

}  // namespace morvane

#pragma once
// What a block's writes left after one of them failed, made what byte-at-a-time copying would
// have left, worked out without reading or writing anything: which failure comes first in the
// document, and how much of each output's share of the block stays. The splitter does what the
// plan says: it takes back what went out past the failing byte, or writes the block again page
// by page in the document's order.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvane {

// Where a block's pages lie and which output each goes to (0 odd, 1 even, in turn from
// `firstWriter`), found once a failure needs it.
class BlockPages {
public:
    // `ends` has room for the end of every page, were every byte a form feed.
    BlockPages(const std::uint8_t* bytes, std::size_t size, int firstWriter, std::uint32_t* ends);

    std::size_t count() const { return count_; }
    int writerOf(std::size_t page) const { return page % 2 == 0 ? first_ : 1 - first_; }
    std::size_t start(std::size_t page) const { return page == 0 ? 0 : ends_[page - 1]; }
    std::size_t end(std::size_t page) const { return ends_[page]; }
    // Form feeds that lie before byte `at`; each has been written when `at` fails.
    std::size_t breaksBefore(std::size_t at) const;
    // How many of the writer's bytes come before block byte `at`.
    std::size_t shareBefore(int writer, std::size_t at) const;
    // The block byte that the writer's n-th byte is; the block's size past its share.
    std::size_t byteOf(int writer, std::size_t n) const;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    int first_;
    std::uint32_t* ends_;
    std::size_t count_ = 0;
};

// One output's write of its share of a block.
struct ShareWrite {
    bool remembered = true;  // what the file held under the share is kept, to put back
    std::optional<std::size_t> failedAfter;  // the share's bytes that went out before a failure
    bool diskFull = false;                   // and the failure was a full disk
};

struct BlockRepair {
    enum class Kind : std::uint8_t {
        None,          // both went cleanly
        InOrder,       // a share could not be remembered: the remembered ones go back whole and
                       // the block goes out page by page
        TakeBackPast,  // the other output goes back to its bytes before the failing byte
        AgainInOrder,  // a full disk: both go back whole and the block goes out page by page, so
                       // that the disk fills at the byte where it would have filled
    };
    Kind kind = Kind::None;
    int failed = -1;     // the output whose failure comes first in the document; the odd on a tie
    std::size_t at = 0;  // the block byte that could not be written
    std::size_t keep[2] = {0, 0};  // each output's bytes of the block before it
};

// Whether the plan has anything to do: a share not remembered, or a write that failed.
bool needsRepair(const ShareWrite (&writes)[2]);
BlockRepair planBlockRepair(const ShareWrite (&writes)[2], const BlockPages& pages);

}  // namespace morvane

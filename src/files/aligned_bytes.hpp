#pragma once
// Memory for blocks that the system copies into and out of, starting on a memory page of its own.
// The system's copy into or out of a buffer is several times slower on some processors when the
// buffer starts a few bytes past a page boundary, as a plain large allocation does (16 bytes past
// one, behind the allocator's header): on an AMD EPYC a 256 KiB read runs at about 2 GB/s there
// against 9 GB/s at the boundary. The memory is mapped on its own, so it is aligned and goes back
// to the system when it is let go.

#include <cstddef>
#include <cstdint>

namespace morvane {

class AlignedBytes {
public:
    static constexpr std::size_t kPageSize = 4096;

    static constexpr std::size_t roundedUp(std::size_t size) {
        return (size + kPageSize - 1) / kPageSize * kPageSize;
    }

    // Raises 7 "Out of memory" when the memory cannot be had. Only the pages that are touched
    // take memory.
    explicit AlignedBytes(std::size_t size);
    ~AlignedBytes();
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace morvane

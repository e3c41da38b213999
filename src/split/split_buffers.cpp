#include "split/split_buffers.hpp"

#include <sys/mman.h>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"

namespace morvane {

namespace {

// Every area starts on a memory page of its own. The system's copy into or out of a buffer is
// several times slower on some processors when the buffer starts a few bytes past a page
// boundary, as a plain large allocation does (16 bytes past one, behind the allocator's header):
// on an AMD EPYC a 256 KiB read runs at about 2 GB/s there against 9 GB/s at the boundary. The
// memory is mapped on its own, so it is aligned and goes back to the system when the split ends.
constexpr std::size_t kPageAlignment = 4096;

constexpr std::size_t roundedUp(std::size_t size) {
    return (size + kPageAlignment - 1) / kPageAlignment * kPageAlignment;
}

constexpr std::size_t kBytesArea = roundedUp(SplitBuffers::kBlockSize);
constexpr std::size_t kPiecesArea = roundedUp(SplitBuffers::kPiecesPerOutput * sizeof(iovec));
constexpr std::size_t kEndsArea = roundedUp(SplitBuffers::kBlockSize * sizeof(std::uint32_t));
constexpr std::size_t kWhole = 5 * kBytesArea + 2 * kPiecesArea + kEndsArea;

}  // namespace

void SplitBuffers::Release::operator()(std::byte* memory) const noexcept {
    ::munmap(memory, kWhole);
}

SplitBuffers::SplitBuffers() {
    // Only the pages that are touched take memory: the page ends of a block of long pages, the
    // old bytes of fresh outputs stay untouched.
    void* const mapped =
        ::mmap(nullptr, kWhole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) raiseError(error::kOutOfMemory);
    memory_.reset(static_cast<std::byte*>(mapped));
    std::byte* at = memory_.get();
    auto take = [&at](std::size_t size) {
        std::byte* area = at;
        at += size;
        return area;
    };
    block_ = reinterpret_cast<std::uint8_t*>(take(kBytesArea));
    oddStaging_ = reinterpret_cast<std::uint8_t*>(take(kBytesArea));
    evenStaging_ = reinterpret_cast<std::uint8_t*>(take(kBytesArea));
    oddOld_ = reinterpret_cast<std::uint8_t*>(take(kBytesArea));
    evenOld_ = reinterpret_cast<std::uint8_t*>(take(kBytesArea));
    oddPieces_ = reinterpret_cast<iovec*>(take(kPiecesArea));
    evenPieces_ = reinterpret_cast<iovec*>(take(kPiecesArea));
    pageEnds_ = reinterpret_cast<std::uint32_t*>(take(kEndsArea));
}

}  // namespace morvane

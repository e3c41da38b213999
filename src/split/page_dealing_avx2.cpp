// Compiled for AVX2: called only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_shuffles.hpp"

namespace morvane {

namespace {

// Takes its byte sorting from SortsByShuffles and adds the 32-byte compares.
struct Avx2Scan : SortsByShuffles {
    static constexpr std::size_t kCopyWidth = 32;

    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        const __m256i formFeed = _mm256_set1_epi8(kFormFeed);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + 32));
        // The movemask is an int, negative when byte 31 is a form feed. Without the unsigned cast,
        // widening it would set the whole upper half.
        const auto lowMarks =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, formFeed)));
        const auto highMarks =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, formFeed)));
        // A form feed at byte 40 is bit 8 of highMarks and bit 40 here.
        return std::uint64_t{lowMarks} | (std::uint64_t{highMarks} << 32);
    }

};

}  // namespace

std::size_t dealPagesAvx2(const std::uint8_t* block, std::size_t size, OutputShare& first,
                          OutputShare& second) noexcept {
    return Walk<Avx2Scan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

// Compiled for AVX2: called only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_shuffles.hpp"

namespace morvane {

namespace {

struct Avx2Scan {
    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        const __m256i formFeed = _mm256_set1_epi8(kDealtFormFeed);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + 32));
        const auto lowMarks =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, formFeed)));
        const auto highMarks =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, formFeed)));
        return std::uint64_t{lowMarks} | (std::uint64_t{highMarks} << 32);
    }

    static void copyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
        for (std::size_t at = 0; at < length; at += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at)));
    }

    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        sortByShuffles(chunk, toA, toB, a, b);
    }
};

}  // namespace

std::size_t dealPagesAvx2(const std::uint8_t* block, std::size_t size, OutputShare& first,
                          OutputShare& second) noexcept {
    return Walk<Avx2Scan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

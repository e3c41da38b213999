// Compiled for AVX-512 (byte and word instructions): called only where the processor has them.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_shuffles.hpp"

namespace morvane {

namespace {

struct Avx512Scan {
    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(chunk), _mm512_set1_epi8(kDealtFormFeed));
    }

    static void copyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
        for (std::size_t at = 0; at < length; at += 64)
            _mm512_storeu_si512(to + at, _mm512_loadu_si512(from + at));
    }

    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        sortByShuffles(chunk, toA, toB, a, b);
    }
};

}  // namespace

std::size_t dealPagesAvx512(const std::uint8_t* block, std::size_t size, OutputShare& first,
                            OutputShare& second) noexcept {
    return Walk<Avx512Scan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

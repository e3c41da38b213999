// Compiled for AVX2: called only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_walk.hpp"

namespace morvane {

namespace {

// For each set of 8 bits, the shuffle that packs the bytes they mark to the front.
struct PackingShuffles {
    alignas(16) std::uint8_t of[256][8] = {};
    constexpr PackingShuffles() {
        for (int bits = 0; bits < 256; ++bits) {
            int packed = 0;
            for (int i = 0; i < 8; ++i)
                if ((bits >> i) & 1) of[bits][packed++] = static_cast<std::uint8_t>(i);
            for (; packed < 8; ++packed) of[bits][packed] = 0x80;
        }
    }
};
constexpr PackingShuffles kPacking;

struct Avx2Scan {
    static constexpr bool kSkipsLongPages = false;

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

    static std::uint8_t* pack(__m128i bytes, unsigned bits, std::uint8_t* to) {
        const __m128i shuffle =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacking.of[bits]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(bytes, shuffle));
        return to + __builtin_popcount(bits);
    }

    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        for (int word = 0; word < 8; ++word) {
            const unsigned bitsA = static_cast<unsigned>(toA >> (8 * word)) & 0xFF;
            const unsigned bitsB = static_cast<unsigned>(toB >> (8 * word)) & 0xFF;
            if ((bitsA | bitsB) == 0) continue;
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chunk + 8 * word));
            a = pack(bytes, bitsA, a);
            b = pack(bytes, bitsB, b);
        }
    }
};

}  // namespace

std::size_t dealPagesAvx2(const std::uint8_t* block, std::size_t size, OutputShare& first,
                          OutputShare& second) noexcept {
    return Walk<Avx2Scan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

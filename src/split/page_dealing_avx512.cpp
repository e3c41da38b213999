// Compiled for AVX-512 (byte and word instructions) and BMI2: called only where the processor
// has them. Every such processor extracts bits quickly, so the bytes of short pages are packed
// with pext.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_walk.hpp"

namespace morvane {

namespace {

constexpr std::uint64_t kLowBitOfEachByte = 0x0101010101010101;

struct Avx512Scan {
    static constexpr bool kSkipsLongPages = false;

    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(chunk), _mm512_set1_epi8(kDealtFormFeed));
    }

    static void copyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
        for (std::size_t at = 0; at < length; at += 64)
            _mm512_storeu_si512(to + at, _mm512_loadu_si512(from + at));
    }

    static std::uint8_t* pack(std::uint64_t bytes, unsigned bits, std::uint8_t* to) {
        const std::uint64_t kept = _pdep_u64(bits, kLowBitOfEachByte) * 0xFF;
        const std::uint64_t packed = _pext_u64(bytes, kept);
        std::memcpy(to, &packed, 8);
        return to + __builtin_popcount(bits);
    }

    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        for (int word = 0; word < 8; ++word) {
            const unsigned bitsA = static_cast<unsigned>(toA >> (8 * word)) & 0xFF;
            const unsigned bitsB = static_cast<unsigned>(toB >> (8 * word)) & 0xFF;
            if ((bitsA | bitsB) == 0) continue;
            std::uint64_t bytes;
            std::memcpy(&bytes, chunk + 8 * word, 8);
            a = pack(bytes, bitsA, a);
            b = pack(bytes, bitsB, b);
        }
    }
};

}  // namespace

std::size_t dealPagesAvx512(const std::uint8_t* block, std::size_t size, OutputShare& first,
                            OutputShare& second) noexcept {
    return Walk<Avx512Scan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

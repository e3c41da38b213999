#pragma once
// Sorting a chunk's bytes into the two outputs with byte shuffles, 8 bytes at a time: for the
// vector scans of page_dealing, which include it after the walk. Internal linkage, as the walk.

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

inline std::uint8_t* packByShuffle(__m128i bytes, unsigned bits, std::uint8_t* to) {
    const __m128i shuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacking.of[bits]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(bytes, shuffle));
    return to + __builtin_popcount(bits);
}

// The chunk's bytes marked in toA packed at a, those marked in toB at b; each writes up to 8
// bytes past what it packs.
inline void sortByShuffles(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                           std::uint8_t* a, std::uint8_t* b) {
    for (int word = 0; word < 8; ++word) {
        const unsigned bitsA = static_cast<unsigned>(toA >> (8 * word)) & 0xFF;
        const unsigned bitsB = static_cast<unsigned>(toB >> (8 * word)) & 0xFF;
        if ((bitsA | bitsB) == 0) continue;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chunk + 8 * word));
        a = packByShuffle(bytes, bitsA, a);
        b = packByShuffle(bytes, bitsB, b);
    }
}

// The sort both vector scans use.
struct SortsByShuffles {
    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        sortByShuffles(chunk, toA, toB, a, b);
    }
};

}  // namespace
}  // namespace morvane

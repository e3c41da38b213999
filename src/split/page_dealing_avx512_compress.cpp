// Compiled for AVX-512 with byte compression (VBMI2): called only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_walk.hpp"

namespace morvane {

namespace {

struct Avx512CompressScan {
    static constexpr std::size_t kCopyWidth = 64;

    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(chunk), _mm512_set1_epi8(kFormFeed));
    }

    // Compressed in a register and stored whole: the compression straight to memory is many
    // times slower on some processors. Each store writes up to 64 bytes past what it packs.
    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        const __m512i bytes = _mm512_loadu_si512(chunk);
        _mm512_storeu_si512(a, _mm512_maskz_compress_epi8(toA, bytes));
        _mm512_storeu_si512(b, _mm512_maskz_compress_epi8(toB, bytes));
    }
};

}  // namespace

std::size_t dealPagesAvx512Compress(const std::uint8_t* block, std::size_t size, OutputShare& first,
                                    OutputShare& second) noexcept {
    return Walk<Avx512CompressScan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

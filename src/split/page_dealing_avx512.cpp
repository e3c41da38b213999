// Compiled for AVX-512 (byte and word instructions): called only where the processor has them.
#if defined(__x86_64__)

#include <immintrin.h>

#include "split/page_dealing_shuffles.hpp"

namespace morvane {

namespace {

struct Avx512Scan : SortsByShuffles {
    static constexpr std::size_t kCopyWidth = 64;

    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(chunk), _mm512_set1_epi8(kFormFeed));
    }

};

}  // namespace

std::size_t dealPagesAvx512(const std::uint8_t* block, std::size_t size, OutputShare& first,
                            OutputShare& second) noexcept {
    return Walk<Avx512Scan>(block, size, first, second).run();
}

}  // namespace morvane

#endif

/*
 * Finds the fastest form feed scan the processor supports and deals a block's pages with the scan
 * it is given. The choice is made once by bestFormFeedScan, while dealPages takes the scan as an
 * argument and hands the block to the walk built for it. PlainScan supplies that walk's two basic
 * steps, marking form feeds and sorting bytes, without vector instructions.
 */
#include "split/page_dealing.hpp"

#include "split/page_dealing_walk.hpp"

namespace morvane {

// The AVX2 function is defined only for x86-64, so dealPages names these three under the same
// condition; elsewhere the declarations go unused.
std::size_t dealPagesAvx2(const std::uint8_t* block, std::size_t size, OutputShare& first,
                          OutputShare& second) noexcept;
std::size_t dealPagesAvx512(const std::uint8_t* block, std::size_t size, OutputShare& first,
                            OutputShare& second) noexcept;
std::size_t dealPagesAvx512Compress(const std::uint8_t* block, std::size_t size, OutputShare& first,
                                    OutputShare& second) noexcept;

namespace {

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kFormFeeds = 0x0C0C0C0C0C0C0C0C;
// Multiplied by a word whose bytes are 0 or 1, gathers them into its top byte.
constexpr std::uint64_t kGather = 0x0102040810204080;

struct PlainScan {
    static constexpr std::size_t kCopyWidth = 16;

    static std::uint64_t formFeeds(const std::uint8_t* chunk) {
        std::uint64_t marks = 0;
        for (int word = 0; word < 8; ++word) {
            std::uint64_t bytes;
            std::memcpy(&bytes, chunk + 8 * word, 8);
            const std::uint64_t apart = bytes ^ kFormFeeds;  // 0 where the byte is 12
            // Leaves 0x80 in each byte that was 12 and 0 in the others. A 12 gives apart 0, then
            // 0x7F, inverted 0x80; a 13 gives apart 1, then 0xFF, inverted 0. No sum exceeds 0xFE,
            // so nothing carries into the next byte.
            const std::uint64_t zero = ~(((apart & kLowBits) + kLowBits) | apart | kLowBits);
            // Form feeds at bytes 0 and 3 of word 2 gather to 9, which shifted by 16 marks bits 16
            // and 19.
            marks |= (((zero >> 7) * kGather) >> 56) << (8 * word);
        }
        return marks;
    }

    // Keeps the bytes in order and writes only as many as each mask has bits. A byte marked in
    // neither mask is dropped.
    static void sort(const std::uint8_t* chunk, std::uint64_t toA, std::uint64_t toB,
                     std::uint8_t* a, std::uint8_t* b) {
        for (int i = 0; i < 64; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if ((toA & bit) != 0) *a++ = chunk[i];
            if ((toB & bit) != 0) *b++ = chunk[i];
        }
    }
};

bool processorHas(FormFeedScan scan) noexcept {
#if defined(__x86_64__)
    // Required before the feature tests if they run ahead of static constructors; repeating it
    // does no harm.
    __builtin_cpu_init();
    switch (scan) {
        case FormFeedScan::Plain: return true;
        case FormFeedScan::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
        case FormFeedScan::Avx512:
            return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt");
        case FormFeedScan::Avx512Compress:
            return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
                   __builtin_cpu_supports("popcnt");
    }
    return false;
#else
    return scan == FormFeedScan::Plain;
#endif
}

}  // namespace

bool formFeedScanRuns(FormFeedScan scan) noexcept { return processorHas(scan); }

FormFeedScan bestFormFeedScan() noexcept {
    static const FormFeedScan best = processorHas(FormFeedScan::Avx512Compress)
                                         ? FormFeedScan::Avx512Compress
                                     : processorHas(FormFeedScan::Avx512) ? FormFeedScan::Avx512
                                     : processorHas(FormFeedScan::Avx2)   ? FormFeedScan::Avx2
                                                                          : FormFeedScan::Plain;
    return best;
}

std::string_view formFeedScanName(FormFeedScan scan) noexcept {
    switch (scan) {
        case FormFeedScan::Plain: return "plain";
        case FormFeedScan::Avx2: return "AVX2";
        case FormFeedScan::Avx512: return "AVX-512";
        case FormFeedScan::Avx512Compress: return "AVX-512 VBMI2";
    }
    return "plain";
}

// The scan must be one for which formFeedScanRuns is true: nothing is checked here, and an
// unsupported instruction would end the program.
std::size_t dealPages(FormFeedScan scan, const std::uint8_t* block, std::size_t size,
                      OutputShare& first, OutputShare& second) noexcept {
#if defined(__x86_64__)
    if (scan == FormFeedScan::Avx512Compress)
        return dealPagesAvx512Compress(block, size, first, second);
    if (scan == FormFeedScan::Avx512) return dealPagesAvx512(block, size, first, second);
    if (scan == FormFeedScan::Avx2) return dealPagesAvx2(block, size, first, second);
#endif
    return Walk<PlainScan>(block, size, first, second).run();
}

}  // namespace morvane

// Dealing a block's pages to the two outputs, by every scan this processor runs (the plain one
// runs everywhere): what each output's pieces hold against the pages dealt one by one, how many
// form feeds are told, and that long pages are not copied.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "split/page_dealing.hpp"

namespace morvane {
namespace {

// Deals generated blocks of form-feed-ended pages with dealPages and checks the pieces of both
// outputs against a model that moves one byte at a time. blockOf makes the input, dealtOneByOne
// gives the expected bytes, and Memory owns the buffers that the two shares point into, so it must
// live as long as the pieces are read. Both tests take the scan as their parameter and skip it
// where formFeedScanRuns says the processor lacks it.
constexpr std::size_t kMaxBlock = 512 * 1024;

constexpr FormFeedScan kFastestFirst[] = {FormFeedScan::Avx512Compress, FormFeedScan::Avx512,
                                          FormFeedScan::Avx2, FormFeedScan::Plain};

// What each scan needs, asked of the processor itself rather than of the code under test: a scan
// that the program wrongly takes for missing then fails its tests instead of skipping them.
bool processorRuns(FormFeedScan scan) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool popcnt = __builtin_cpu_supports("popcnt");
    switch (scan) {
        case FormFeedScan::Plain: return true;
        case FormFeedScan::Avx2: return popcnt && __builtin_cpu_supports("avx2");
        case FormFeedScan::Avx512: return popcnt && __builtin_cpu_supports("avx512bw");
        case FormFeedScan::Avx512Compress:
            return popcnt && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi2");
    }
    return false;
#else
    return scan == FormFeedScan::Plain;
#endif
}

// Skips a scan only where the processor lacks it.
#define MORVANE_NEEDS_SCAN(scan)                                                              \
    do {                                                                                      \
        if (!processorRuns(scan))                                                             \
            GTEST_SKIP() << "this processor has no " << formFeedScanName(scan);                \
        ASSERT_TRUE(formFeedScanRuns(scan))                                                   \
            << "the processor has " << formFeedScanName(scan) << ", the program denies it";    \
    } while (false)

TEST(FormFeedScans, TheBestIsTheFastestTheProcessorRuns) {
    for (const FormFeedScan scan : kFastestFirst)
        if (processorRuns(scan)) {
            EXPECT_EQ(formFeedScanName(bestFormFeedScan()), formFeedScanName(scan));
            break;
        }
    for (const FormFeedScan scan : kFastestFirst)
        EXPECT_EQ(formFeedScanRuns(scan), processorRuns(scan)) << formFeedScanName(scan);
}

struct Model {
    std::string first;
    std::string second;
    std::size_t formFeeds = 0;
};

Model dealtOneByOne(const std::string& block) {
    Model model;
    bool toFirst = true;
    // The form feed is appended before the output changes, so it stays with the page it ends:
    // "ab\fc\f" gives "ab\f" and "c\f", with two form feeds counted.
    for (char byte : block) {
        (toFirst ? model.first : model.second) += byte;
        if (byte == '\f') {
            ++model.formFeeds;
            toFirst = !toFirst;
        }
    }
    return model;
}

// A block of pages whose lengths come from `lengths`, cut to `size` bytes; the bytes of a page
// are anything but a form feed, the byte before 12 and after it included.
std::string blockOf(std::size_t size, std::uint32_t seed, std::size_t shortest,
                    std::size_t longest) {
    // The seed alone decides the bytes, so every scan is given the same block for the same case.
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(shortest, longest);
    std::uniform_int_distribution<int> filler(0, 255);
    std::string block;
    while (block.size() < size) {
        const std::size_t page = length(random);
        // Counting from 1 leaves the page's last place to the form feed: length 4 gives three
        // filler bytes, length 1 none. The size check may cut the last page, which then has no
        // form feed.
        for (std::size_t i = 1; i < page && block.size() < size; ++i) {
            int byte = filler(random);
            // An odd i gives 13 and an even one 11, the two neighbours of the form feed's value.
            if (byte == 12) byte = 11 + 2 * (i % 2);
            block += static_cast<char>(byte);
        }
        if (block.size() < size) block += '\f';
    }
    return block;
}

struct Memory {
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kMaxBlock + kDealingSlack, 0xAA);
    std::vector<std::uint8_t> staging[2] = {std::vector<std::uint8_t>(kMaxBlock + kDealingSlack),
                                            std::vector<std::uint8_t>(kMaxBlock + kDealingSlack)};
    // A piece of the block is at least kCopiedBelow long, so a block yields at most kMaxBlock /
    // kCopiedBelow of them; the factor of two leaves room for a staged piece beside each.
    std::vector<iovec> pieces[2] = {std::vector<iovec>(2 * (kMaxBlock / kCopiedBelow) + 2),
                                    std::vector<iovec>(2 * (kMaxBlock / kCopiedBelow) + 2)};
    OutputShare shares[2];

    // The shares keep raw pointers into this object's vectors, so a copied Memory would still
    // point at the buffers of the one it was copied from.
    Memory() {
        for (int i = 0; i < 2; ++i) {
            shares[i].pieces = pieces[i].data();
            shares[i].staging = staging[i].data();
        }
    }

    // Reads through the pieces at the time of the call, so a piece of the block shows whatever the
    // block holds by then.
    std::string held(int output) const {
        std::string bytes;
        const OutputShare& share = shares[output];
        for (std::size_t i = 0; i < share.pieceCount; ++i)
            bytes.append(static_cast<const char*>(share.pieces[i].iov_base),
                         share.pieces[i].iov_len);
        return bytes;
    }

    bool pointsIntoBlock(const iovec& piece) const {
        const auto* at = static_cast<const std::uint8_t*>(piece.iov_base);
        return at >= block.data() && at < block.data() + kMaxBlock;
    }
};

struct DealingCase {
    const char* title;
    std::size_t size;
    std::size_t shortest;  // page lengths, form feed included
    std::size_t longest;
};

// A page length of 10'000'000 against a size of 200'000 means that the cut comes before any form
// feed is written. Equal shortest and longest lengths give pages of one fixed size.
const DealingCase kCases[] = {
    {"every byte a form feed", 100'003, 1, 1},
    {"pages of one to three bytes", 77'777, 1, 3},
    {"pages of one to nine bytes", 100'000, 1, 9},
    {"64-byte pages", 65'536, 64, 64},
    {"pages around a chunk", 50'000, 50, 80},
    {"pages either side of the copy limit", 300'000, kCopiedBelow - 3, kCopiedBelow + 3},
    {"mixed short and long", kMaxBlock, 1, 6000},
    {"4 KiB pages, a whole block", kMaxBlock, 4096, 4096},
    {"one page without a form feed", 200'000, 10'000'000, 10'000'000},
    {"shorter than a chunk", 37, 1, 5},
    {"one byte", 1, 1, 1},
};

class PageDealing : public ::testing::TestWithParam<FormFeedScan> {};

TEST_P(PageDealing, EachOutputGetsItsPagesInOrder) {
    const FormFeedScan scan = GetParam();
    MORVANE_NEEDS_SCAN(scan);
    for (const DealingCase& c : kCases) {
        for (std::uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.title) + ", seed " + std::to_string(seed));
            const std::string bytes = blockOf(c.size, seed, c.shortest, c.longest);
            Memory memory;
            std::copy(bytes.begin(), bytes.end(), memory.block.begin());
            const std::size_t formFeeds = dealPages(scan, memory.block.data(), bytes.size(),
                                                    memory.shares[0], memory.shares[1]);
            const Model model = dealtOneByOne(bytes);
            EXPECT_EQ(formFeeds, model.formFeeds);
            EXPECT_TRUE(memory.held(0) == model.first);
            EXPECT_TRUE(memory.held(1) == model.second);
            for (int output = 0; output < 2; ++output) {
                const OutputShare& share = memory.shares[output];
                EXPECT_EQ(share.size, output == 0 ? model.first.size() : model.second.size());
                // A long page is a piece of the block; what is staged is only short pages.
                std::size_t fromBlock = 0;
                for (std::size_t i = 0; i < share.pieceCount; ++i)
                    if (memory.pointsIntoBlock(share.pieces[i])) {
                        EXPECT_GE(share.pieces[i].iov_len, kCopiedBelow);
                        fromBlock += share.pieces[i].iov_len;
                    }
                EXPECT_EQ(fromBlock + share.staged, share.size);
            }
        }
    }
}

// The block's dealing goes on from where the shares stand: a second block added to the same
// shares continues the pieces after the first block's.
TEST_P(PageDealing, AddsToWhatTheSharesHold) {
    const FormFeedScan scan = GetParam();
    MORVANE_NEEDS_SCAN(scan);
    Memory memory;
    const std::string first = blockOf(1000, 3, 1, 4);
    const std::string second = blockOf(1000, 4, 1, 4);
    std::copy(first.begin(), first.end(), memory.block.begin());
    dealPages(scan, memory.block.data(), first.size(), memory.shares[0], memory.shares[1]);
    std::copy(second.begin(), second.end(), memory.block.begin());
    dealPages(scan, memory.block.data(), second.size(), memory.shares[0], memory.shares[1]);
    const Model a = dealtOneByOne(first);
    const Model b = dealtOneByOne(second);
    EXPECT_TRUE(memory.held(0) == a.first + b.first);
    EXPECT_TRUE(memory.held(1) == a.second + b.second);
}

INSTANTIATE_TEST_SUITE_P(Scans, PageDealing,
                         ::testing::Values(FormFeedScan::Plain, FormFeedScan::Avx2,
                                           FormFeedScan::Avx512, FormFeedScan::Avx512Compress),
                         [](const ::testing::TestParamInfo<FormFeedScan>& scan) {
                             // The returned text becomes the end of the test's name, which must be
                             // unique and hold only letters, digits and underscores.
                             switch (scan.param) {
                                 case FormFeedScan::Plain: return "Plain";
                                 case FormFeedScan::Avx2: return "Avx2";
                                 case FormFeedScan::Avx512: return "Avx512";
                                 case FormFeedScan::Avx512Compress: return "Avx512Compress";
                             }
                             return "Unknown";
                         });

}  // namespace
}  // namespace morvane

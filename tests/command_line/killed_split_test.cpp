// A form-feed split killed with SIGKILL at many points of a long document: each output holds a
// beginning of its own pages, exactly their bytes, and the two stop at most six blocks of the
// document (3 MiB) apart, the reach of the writer ahead through the ring of blocks.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "command_run.hpp"
#include "support/sanitized.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandResult;
using testing::readFile;
using testing::RunningCommand;
using testing::TempDir;
using testing::writeFile;

constexpr std::uint64_t kBlock = 512 * 1024;
constexpr std::uint64_t kApartAtMost = 6 * kBlock;

// Odd pages of nearly 4 KiB, even pages of 100 bytes: the even writer has little to write in
// each block and runs ahead of the odd one as far as it may.
constexpr std::uint64_t kOddPage = 3999;
constexpr std::uint64_t kEvenPage = 100;
constexpr std::uint64_t kPair = kOddPage + kEvenPage;

std::string pageOf(std::uint64_t page) {
    const std::uint64_t size = page % 2 == 0 ? kOddPage : kEvenPage;
    // Each page begins with its number, in place of as many of its letters.
    std::string bytes(size - 1, static_cast<char>('a' + page % 23));
    const std::string number = std::to_string(page);
    bytes.replace(0, number.size(), number);
    return bytes + "\f";
}

// Where in the document a file's bytes end: after its last byte written (`after`), and at its
// next byte (`next`); the file holds all of its bytes before any point between them.
struct Reached {
    std::uint64_t after;
    std::uint64_t next;
};

Reached reachedBy(std::uint64_t written, std::uint64_t pageSize, std::uint64_t firstAt) {
    const std::uint64_t pages = written / pageSize;
    const std::uint64_t inPage = written % pageSize;
    const std::uint64_t next = firstAt + pages * kPair + inPage;
    if (inPage > 0 || written == 0) return {inPage > 0 ? next : 0, next};
    return {firstAt + (pages - 1) * kPair + pageSize, next};
}

std::uint64_t apart(const Reached& a, const Reached& b) {
    const std::uint64_t aPast = a.after > b.next ? a.after - b.next : 0;
    const std::uint64_t bPast = b.after > a.next ? b.after - a.next : 0;
    return std::max(aPast, bPast);
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

TEST(KilledSplit, LeavesBothFilesAtMostSixBlocksApart) {
    const std::uint64_t pairs = testing::plainOrSanitized<std::uint64_t>(24'000, 6'000);
    std::string document, odd, even;
    for (std::uint64_t page = 0; page < 2 * pairs; ++page) {
        const std::string bytes = pageOf(page);
        document += bytes;
        (page % 2 == 0 ? odd : even) += bytes;
    }
    ASSERT_EQ(document.size(), pairs * kPair) << "the pages are not of the sizes measured by";
    TempDir dir;
    writeFile(dir.file("doc"), document);

    int killed = 0;
    for (std::uint64_t killAt = kBlock / 2; killAt < odd.size() / 2;
         killAt += killAt / 2 + kBlock) {
        SCOPED_TRACE("killed once the odd file held " + std::to_string(killAt) + " bytes");
        std::filesystem::remove(dir.file("odd"));
        std::filesystem::remove(dir.file("even"));
        RunningCommand command({"doc", dir.file("odd"), dir.file("even")}, dir.path());
        testing::eventually([&] {
            if (sizeOf(dir.file("odd")) < killAt) return false;
            command.signal(SIGKILL);
            return true;
        });
        const CommandResult result = command.finish();
        if (result.signal == SIGKILL) ++killed;

        const std::string oddHeld = readFile(dir.file("odd"));
        const std::string evenHeld = readFile(dir.file("even"));
        ASSERT_LE(oddHeld.size(), odd.size());
        ASSERT_LE(evenHeld.size(), even.size());
        EXPECT_TRUE(odd.compare(0, oddHeld.size(), oddHeld) == 0) << "odd bytes not its pages";
        EXPECT_TRUE(even.compare(0, evenHeld.size(), evenHeld) == 0) << "even bytes not its pages";
        const std::uint64_t gap = apart(reachedBy(oddHeld.size(), kOddPage, 0),
                                        reachedBy(evenHeld.size(), kEvenPage, kOddPage));
        EXPECT_LE(gap, kApartAtMost)
            << oddHeld.size() << " odd bytes, " << evenHeld.size() << " even bytes";
    }
    EXPECT_GE(killed, 1) << "every split ended before the kill: nothing was checked";
}

}  // namespace
}  // namespace morvane

// Standard input and named pipes are read in full blocks, with every byte before a failure
// returned ahead of it.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/command_slots.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "support/failing_calls.hpp"
#include "support/file_failures.hpp"
#include "support/needs.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::failureOf;

constexpr std::size_t kBlock = 16 * 1024;

std::string bytesOf(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i % 251 == 0 ? '\f' : 'a' + i % 23);
    return bytes;
}

enum class Kind { Pipe, Socket, Terminal };

// The two ends of a stream: what the slot reads, what the test writes to.
struct Stream {
    int reading = -1;
    int writing = -1;

    explicit Stream(Kind kind) {
        int ends[2];
        if (kind == Kind::Pipe && ::pipe2(ends, O_CLOEXEC) == 0) {
            reading = ends[0];
            writing = ends[1];
            // Room for what a test writes before it reads, whatever the pieces.
            ::fcntl(writing, F_SETPIPE_SZ, 1 << 20);
        } else if (kind == Kind::Socket &&
                   ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            reading = ends[0];
            writing = ends[1];
        } else if (kind == Kind::Terminal) {
            writing = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (writing < 0 || ::grantpt(writing) != 0 || ::unlockpt(writing) != 0) return;
            reading = ::open(::ptsname(writing), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios raw{};
            ::tcgetattr(reading, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(reading, TCSANOW, &raw);
        }
    }
    ~Stream() { closeWriting(); }

    // In pieces of `piece` bytes, as a program writing a line or a page at a time does.
    void write(const std::string& bytes, std::size_t piece = 100) {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t length = std::min(piece, bytes.size() - at);
            ASSERT_EQ(::write(writing, bytes.data() + at, length), static_cast<ssize_t>(length));
        }
    }
    void closeWriting() {
        if (writing >= 0) ::close(writing);
        writing = -1;
    }
};

std::string readAll(FileSlots& slots, std::vector<std::size_t>* blocks = nullptr) {
    std::string got;
    std::vector<std::uint8_t> block(kBlock);
    for (std::size_t n; (n = slots.readBlock(1, block)) > 0;) {
        got.append(block.begin(), block.begin() + static_cast<long>(n));
        if (blocks) blocks->push_back(n);
    }
    return got;
}

// Each read gives at most 1000 bytes, as a pipe does whose writer is a little behind: a pipe or a
// socket is read on until the block is full; a terminal's bytes are split as they come.
TEST(StreamBlocks, PipesAndSocketsComeInFullBlocksATerminalAsItComes) {
    const std::string fed = bytesOf(40 * 1024);
    for (Kind kind : {Kind::Pipe, Kind::Socket}) {
        Stream stream(kind);
        ASSERT_GE(stream.reading, 0);
        stream.write(fed, 1000);
        stream.closeWriting();
        FailingCalls failing;
        failing.maxPerRead = 1000;
        CommandSlots slots(failing.calls());
        slots.adoptDescriptor(1, stream.reading, Reading::InOrder, "standard input");
        std::vector<std::size_t> blocks;
        EXPECT_TRUE(readAll(slots, &blocks) == fed);
        EXPECT_EQ(blocks, (std::vector<std::size_t>{kBlock, kBlock, 8 * 1024}));
        EXPECT_GE(failing.reads, 41);
    }
    Stream terminal(Kind::Terminal);
    MORVANE_NEEDS(terminal.reading >= 0, "a pseudo-terminal");
    terminal.write("first page\f and more");
    FailingCalls failing;
    failing.maxPerRead = 10;
    CommandSlots slots(failing.calls());
    slots.adoptDescriptor(1, terminal.reading, Reading::InOrder, "standard input");
    std::uint8_t block[64];
    EXPECT_EQ(slots.readBlock(1, block), 10u);
}

struct FailureCase {
    const char* title;
    long before;  // bytes that come before the read that fails
    std::size_t firstBlock;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.title; }

class StreamReadFailure : public ::testing::TestWithParam<FailureCase> {};

// The bytes of the block before a failing read are returned, and the failure comes at the next
// read, with the facts it has today: nothing before it is lost.
TEST_P(StreamReadFailure, ComesAfterTheBytesBeforeIt) {
    const FailureCase& c = GetParam();
    const std::string fed = bytesOf(40 * 1024);
    Stream stream(Kind::Pipe);
    stream.write(fed);
    FailingCalls failing;
    failing.maxPerRead = 1000;
    failing.streamBudget = c.before;
    failing.streamErrno = EIO;
    CommandSlots slots(failing.calls());
    slots.adoptDescriptor(1, stream.reading, Reading::InOrder, "standard input");
    std::vector<std::uint8_t> block(kBlock);
    const auto nextFailure = [&] { return failureOf([&] { slots.readBlock(1, block); }); };
    if (c.firstBlock > 0) {
        ASSERT_EQ(slots.readBlock(1, block), c.firstBlock);
        EXPECT_TRUE(std::string(block.begin(), block.begin() + c.before) ==
                    fed.substr(0, static_cast<std::size_t>(c.before)));
        EXPECT_EQ(slots.position(1), c.before);
        // A look at the bytes that gives some back: they come again before the failure.
        const std::size_t lookedAt = std::min<std::size_t>(5, c.firstBlock);
        slots.putBack(1, std::span(block).subspan(c.firstBlock - lookedAt, lookedAt));
        EXPECT_EQ(slots.readBlock(1, block), lookedAt);
    }
    const FileFailure failure = nextFailure();
    EXPECT_EQ(failure.slot, 1);
    EXPECT_EQ(failure.step, FileStep::Read);
    EXPECT_EQ(failure.systemError, EIO);
    EXPECT_EQ(failure.error, 57);
    EXPECT_EQ(failure.name, "standard input");
    EXPECT_EQ(slots.position(1), c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, StreamReadFailure,
    ::testing::Values(FailureCase{"at_the_first_byte", 0, 0}, FailureCase{"after_one_byte", 1, 1},
                      FailureCase{"in_the_middle_of_a_block", 3500, 3500},
                      FailureCase{"at_a_block_s_last_byte", kBlock - 1, kBlock - 1},
                      FailureCase{"after_a_full_block", kBlock, kBlock}),
    [](const auto& param) { return std::string(param.param.title); });

// An interruption after some bytes came ends the block there; the reads go on after it.
TEST(StreamBlocks, InterruptionEndsTheBlockAndTheReadsGoOn) {
    const std::string fed = bytesOf(40 * 1024);
    Stream stream(Kind::Pipe);
    stream.write(fed);
    stream.closeWriting();
    FailingCalls failing;
    failing.maxPerRead = 1000;
    failing.streamBudget = 3500;
    failing.streamErrno = EINTR;
    CommandSlots slots(failing.calls());
    slots.adoptDescriptor(1, stream.reading, Reading::InOrder);
    std::vector<std::size_t> blocks;
    EXPECT_TRUE(readAll(slots, &blocks) == fed);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front(), 3500u);
}

// A writer that pauses has what it wrote split before it writes on: the block does not wait for
// the rest of the stream.
TEST(StreamBlocks, PausedStreamHasWhatCameReturned) {
    Stream stream(Kind::Pipe);
    std::atomic<bool> firstReturned{false};
    std::thread writer([&] {
        stream.write("first page\f");
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!firstReturned && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stream.write(bytesOf(30 * 1024), 4096);
        stream.closeWriting();
    });
    CommandSlots slots;
    slots.adoptDescriptor(1, stream.reading, Reading::InOrder);
    std::vector<std::uint8_t> block(kBlock);
    const std::size_t first = slots.readBlock(1, block);
    firstReturned = true;
    EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<long>(first)), "first page\f");
    EXPECT_TRUE(readAll(slots) == bytesOf(30 * 1024));
    writer.join();
}

}  // namespace
}  // namespace morvane

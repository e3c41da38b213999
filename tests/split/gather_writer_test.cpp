// The gathered writer's writes: short stretches copied into its staging join one piece, pieces
// that stay in place are split where a write would take too many bytes, and what is gathered is
// written first wherever the next bytes would not fit. The file holds every byte in order.

#include "split/gather_writer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/system_calls.hpp"
#include "support/case_names.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;

// One step: `length` bytes staged (copied into the staging), added (left in place) or put
// (copied, across writes).
struct Step {
    enum Kind : std::uint8_t { Stage, Add, Put } kind;
    std::size_t length;
};

struct GatherCase {
    const char* title;
    std::size_t maxPieces;
    std::size_t stagingSize;
    std::size_t maxBytes;
    std::vector<Step> steps;
    std::vector<std::pair<int, std::size_t>> writes;  // each write's pieces and bytes
};

void PrintTo(const GatherCase& c, std::ostream* out) { *out << c.title; }

// Every write the slots make, as pieces and bytes.
struct RecordedWrites {
    SystemCalls calls() {
        SystemCalls calls = realSystemCalls();
        const SystemCalls real = calls;
        calls.pwritev = [this, real](int fd, const iovec* pieces, int count, off_t offset) {
            std::size_t bytes = 0;
            for (int i = 0; i < count; ++i) bytes += pieces[i].iov_len;
            writes.emplace_back(count, bytes);
            return real.pwritev(fd, pieces, count, offset);
        };
        return calls;
    }
    std::vector<std::pair<int, std::size_t>> writes;
};

class Gathered : public ::testing::TestWithParam<GatherCase> {};

TEST_P(Gathered, GoOutInOrderInWritesThatFit) {
    const GatherCase& c = GetParam();
    TempDir dir;
    RecordedWrites recorded;
    FileSlots slots(recorded.calls());
    slots.openSlot(3, dir.file("even"));
    std::vector<iovec> pieces(c.maxPieces);
    std::vector<std::uint8_t> staging(c.stagingSize);
    OutputShare share{pieces.data(), 0, staging.data(), 0, 0};
    std::vector<std::size_t> reported;
    std::string expected;
    std::vector<std::string> kept;  // the bytes of added pieces stay put until written
    kept.reserve(c.steps.size());
    {
        GatherWriter writer(slots, 3, share, c.maxPieces, c.stagingSize, c.maxBytes,
                            [&](std::size_t bytes) { reported.push_back(bytes); });
        char next = 'a';
        for (const Step& step : c.steps) {
            const std::string bytes(step.length, next++);
            expected += bytes;
            switch (step.kind) {
                case Step::Stage:
                    bytes.copy(reinterpret_cast<char*>(writer.stagingFor(step.length)),
                               step.length);
                    writer.staged(step.length);
                    break;
                case Step::Add:
                    kept.push_back(bytes);
                    writer.add({kept.back().data(), step.length});
                    break;
                case Step::Put:
                    writer.put(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()));
                    break;
            }
        }
        writer.flush();
    }
    slots.closeSlot(3);
    EXPECT_EQ(readFile(dir.file("even")), expected);
    EXPECT_EQ(recorded.writes, c.writes);
    std::vector<std::size_t> sizes;
    for (const auto& write : c.writes) sizes.push_back(write.second);
    EXPECT_EQ(reported, sizes);
}

using S = Step;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Gathered, ::testing::Values(
    GatherCase{"staged stretches join one piece", 8, 64, 64, {{S::Stage, 3}, {S::Stage, 4}}, {{1, 7}}},
    GatherCase{"a piece in place between staged stretches", 8, 64, 64,
               {{S::Stage, 3}, {S::Add, 5}, {S::Stage, 2}}, {{3, 10}}},
    GatherCase{"a long piece split where a write would take too much", 8, 64, 8,
               {{S::Add, 20}}, {{1, 8}, {1, 8}, {1, 4}}},
    GatherCase{"a stretch that does not fit the staging", 8, 6, 64,
               {{S::Stage, 4}, {S::Stage, 4}}, {{1, 4}, {1, 4}}},
    GatherCase{"a stretch past the bytes a write takes", 8, 64, 6,
               {{S::Add, 3}, {S::Stage, 4}}, {{1, 3}, {1, 4}}},
    GatherCase{"every piece taken", 2, 64, 64,
               {{S::Add, 1}, {S::Add, 1}, {S::Add, 1}}, {{2, 2}, {1, 1}}},
    GatherCase{"bytes put across writes", 2, 4, 4, {{S::Put, 10}}, {{1, 4}, {1, 4}, {1, 2}}},
    GatherCase{"nothing gathered, nothing written", 2, 4, 4, {}, {}}),
    testing::ByTitle{});
// clang-format on

// A write that fails: a flush raises it; a share's write says it and how far it got, for the
// split to put right.
TEST(GatherWriter, FlushRaisesAFailedWriteAndWriteReportsIt) {
    TempDir dir;
    SystemCalls calls = realSystemCalls();
    calls.pwritev = [](int, const iovec*, int, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    FileSlots slots(calls);
    slots.openSlot(2, dir.file("odd"));
    iovec pieces[2];
    std::uint8_t staging[8] = {'x', 'y'};
    OutputShare share{pieces, 0, staging, 0, 0};
    GatherWriter writer(slots, 2, share, 2, sizeof staging, sizeof staging);
    writer.staged(2);
    const RunOutcome outcome = writer.write(2);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->systemError, EIO);
    EXPECT_EQ(outcome.written, 0u);
    try {
        writer.flush();
        ADD_FAILURE() << "the flush raised nothing";
    } catch (const FileError& failed) {
        EXPECT_EQ(failed.failure().slot, 2);
        EXPECT_EQ(failed.failure().step, FileStep::Write);
    }
}

}  // namespace
}  // namespace morvane

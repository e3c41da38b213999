// The splitter as an engine: what it tells its caller, and when. A page break is told only once
// the bytes before it are in their files, blocks are told in the document's order, and a failing
// write is raised with the breaks before it told and counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "split/document_formats.hpp"
#include "split/page_splitter.hpp"
#include "split/split_buffers.hpp"
#include "support/case_names.hpp"
#include "support/failing_calls.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kBlock = SplitBuffers::kBlockSize;

// The first `pages` pages of the document, dealt to the two outputs in turn.
struct Dealt {
    std::string odd;
    std::string even;
};

Dealt firstPages(const std::string& document, std::uint64_t pages) {
    Dealt dealt;
    std::size_t start = 0;
    for (std::uint64_t page = 0; page < pages && start < document.size(); ++page) {
        std::size_t end = document.find('\f', start);
        end = end == std::string::npos ? document.size() : end + 1;
        (page % 2 == 0 ? dealt.odd : dealt.even) += document.substr(start, end - start);
        start = end;
    }
    return dealt;
}

// Records what the splitter tells, and checks at every page break that the output files hold
// every page up to it.
class RecordingEvents final : public SplitEvents {
public:
    RecordingEvents(const std::string& document, const TempDir& dir)
        : document_(document), dir_(dir) {}

    void pageBreaks(std::size_t count) override {
        breaks += count;
        calls.push_back(count);
        const Dealt dealt = firstPages(document_, breaks);
        const std::string odd = readFile(dir_.file("odd"));
        const std::string even = readFile(dir_.file("even"));
        if (odd.substr(0, dealt.odd.size()) != dealt.odd ||
            even.substr(0, dealt.even.size()) != dealt.even)
            ++toldTooEarly;
    }

    void blockDone(std::int64_t position, std::size_t size) override {
        positions.push_back(position);
        sizes.push_back(size);
    }

    std::uint64_t breaks = 0;
    std::vector<std::size_t> calls;
    std::vector<std::int64_t> positions;
    std::vector<std::size_t> sizes;
    int toldTooEarly = 0;

private:
    const std::string& document_;
    const TempDir& dir_;
};

std::string pagesOf(std::size_t count, std::size_t length, bool lastWithoutFormFeed) {
    std::string document;
    for (std::size_t page = 0; page < count; ++page) {
        document += std::string(length - 1, static_cast<char>('a' + page % 26));
        document += '\f';
    }
    if (lastWithoutFormFeed && !document.empty()) document.back() = 'z';
    return document;
}

struct EventsCase {
    const char* title;
    std::string document;
};

void PrintTo(const EventsCase& c, std::ostream* out) { *out << c.title; }

class SplitterEvents : public ::testing::TestWithParam<EventsCase> {};

TEST_P(SplitterEvents, TellEveryBreakAfterItsBytesAndEveryBlockInOrder) {
    const std::string& document = GetParam().document;
    TempDir dir;
    writeFile(dir.file("doc"), document);
    FileSlots slots;
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    RecordingEvents events(document, dir);
    PageTally tally;
    std::get<ByteSplitter>(splitterFor(DocumentFormat::FormFeed))(slots, events, tally);
    slots.closeSlot(1);
    slots.closeSlot(2);
    slots.closeSlot(3);

    const auto formFeeds =
        static_cast<std::uint64_t>(std::count(document.begin(), document.end(), '\f'));
    EXPECT_EQ(events.breaks, formFeeds);
    EXPECT_EQ(tally.formFeeds, formFeeds);
    EXPECT_EQ(tally.endsInsidePage, !document.empty() && document.back() != '\f');
    EXPECT_EQ(events.toldTooEarly, 0);
    const Dealt all = firstPages(document, tally.pages());
    EXPECT_TRUE(readFile(dir.file("odd")) == all.odd);
    EXPECT_TRUE(readFile(dir.file("even")) == all.even);

    // One report per block read, each ending where the next begins.
    ASSERT_EQ(events.positions.size(), (document.size() + kBlock - 1) / kBlock);
    std::int64_t end = 0;
    for (std::size_t i = 0; i < events.positions.size(); ++i) {
        end += static_cast<std::int64_t>(events.sizes[i]);
        EXPECT_EQ(events.positions[i], end) << "block " << i;
    }
    EXPECT_EQ(end, static_cast<std::int64_t>(document.size()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Documents, SplitterEvents,
    ::testing::Values(
        EventsCase{"empty", ""},
        EventsCase{"one page without a form feed", "abc"},
        EventsCase{"form feeds only", std::string(9, '\f')},
        EventsCase{"three pages, the last open", "one\ftwo\fthree"},
        EventsCase{"odd count of breaks in a block", pagesOf(kBlock / 1000 + 7, 1001, false)},
        EventsCase{"pages across blocks", pagesOf(5, kBlock / 2 + 3, true)},
        EventsCase{"no form feed over blocks", std::string(2 * kBlock + 5, 'x')}),
    testing::ByTitle{});
// clang-format on

// A write that fails in the middle of the third page (odd's second) is raised with the two
// breaks before it told, as one failure value that names the file, its slot, step and reason.
TEST(SplitterFailure, IsRaisedWithTheBreaksBeforeItToldAndItsFacts) {
    const std::string document = "page one\fpage two\fpage three\fpage four\f";
    for (const bool outputsShareFile : {false, true}) {
        TempDir dir;
        writeFile(dir.file("doc"), document);
        FailingCalls failing;
        failing.writePath = dir.file("odd");
        failing.writeBudget = outputsShareFile ? 9 + 9 + 4 : 9 + 4;
        failing.writeErrno = EIO;
        FileSlots slots(failing.calls());
        slots.openSlot(1, dir.file("doc"));
        slots.openSlot(2, dir.file("odd"));
        slots.openSlot(3, dir.file(outputsShareFile ? "odd" : "even"));
        RecordingEvents events(document, dir);
        PageTally tally;
        try {
            splitPages(slots, events, tally);
            ADD_FAILURE() << "the split completed";
        } catch (const FileError& failed) {
            const FileFailure& failure = failed.failure();
            EXPECT_EQ(failure.slot, 2);
            EXPECT_EQ(failure.step, FileStep::Write);
            EXPECT_EQ(failure.systemError, EIO);
            EXPECT_EQ(failure.error, 57);
            EXPECT_EQ(failure.name, dir.file("odd"));
            EXPECT_EQ(failed.where().offset, static_cast<std::uint16_t>(Place::SplitWriteOdd));
        }
        EXPECT_EQ(events.breaks, 2u) << (outputsShareFile ? "one file" : "two files");
        EXPECT_EQ(tally.formFeeds, 2u);
        EXPECT_TRUE(events.positions.empty()) << "the failing block was told as done";
        if (!outputsShareFile) {
            EXPECT_EQ(events.toldTooEarly, 0);
            EXPECT_EQ(readFile(dir.file("odd")), "page one\fpage");
            EXPECT_EQ(readFile(dir.file("even")), "page two\f");
        }
    }
}

}  // namespace
}  // namespace morvane

// Both outputs on one disk that fills up: whichever output's write meets the full disk, the files
// must end as byte-at-a-time copying leaves them, with Disk full raised for the same output. And
// when what went out ahead of a failure cannot be taken back, the error says so.

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "lazy_bytes.hpp"
#include "screen/text_screen.hpp"
#include "split_fixture.hpp"
#include "support/failing_calls.hpp"

namespace morvane {
namespace {

using testing::drawProgressRows;
using testing::expectSplitFails;
using testing::FailingCalls;
using testing::freshState;
using testing::LazyBytes;
using testing::lazyRandomDocument;
using testing::lazyRun;
using testing::ModelSplit;
using testing::readFile;
using testing::sameGrid;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kKiB = 1024;

struct SharedDiskCase {
    std::string title;
    LazyBytes document;
    LazyBytes oddBefore;
    // The free bytes, from the document: the tables are made before any document is.
    std::size_t (*freeBytes)(const std::string& document);
};

void PrintTo(const SharedDiskCase& c, std::ostream* out) { *out << c.title; }

// Where page `n` of the document (counting from 0) ends, one past its form feed.
std::size_t endOfPage(const std::string& document, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t page = 0; page <= n; ++page) {
        const std::size_t formFeed = document.find('\f', at);
        if (formFeed == std::string::npos) return document.size();
        at = formFeed + 1;
    }
    return at;
}

// The first page end at or after `from`.
std::size_t pageEndFrom(const std::string& document, std::size_t from) {
    const std::size_t formFeed = document.find('\f', from);
    return formFeed == std::string::npos ? document.size() : formFeed + 1;
}

std::vector<SharedDiskCase> sharedDiskCases() {
    struct Layout {
        const char* name;
        LazyBytes document;
        LazyBytes oddBefore;
    };
    const std::vector<Layout> layouts = {
        {"long pages", lazyRandomDocument(1400 * kKiB, 1, 300 * kKiB, 31), ""},
        {"4 KiB pages", lazyRandomDocument(900 * kKiB, 4 * kKiB, 4 * kKiB, 32), ""},
        {"pages of 1001 bytes", lazyRandomDocument(200 * 1001, 1001, 1001, 34), ""},
        {"short pages", lazyRandomDocument(700 * kKiB, 1, 90, 33), ""},
        {"no form feed", lazyRun(600 * kKiB, 'x'), ""},
        {"short pages over an old odd file", lazyRandomDocument(700 * kKiB, 1, 90, 35),
         lazyRun(200 * kKiB, 'o')},
    };
    // With fresh outputs every byte copied takes one free byte, so a stock of n bytes runs out
    // at document byte n. An old odd file gives its length back as room to overwrite.
    using Budget = std::size_t (*)(const std::string&);
    const struct {
        const char* where;
        Budget at;
    } budgets[] = {
        {"nothing free", [](const std::string&) -> std::size_t { return 0; }},
        {"one byte free", [](const std::string&) -> std::size_t { return 1; }},
        {"full inside page one", [](const std::string& doc) { return endOfPage(doc, 0) / 2; }},
        {"full at the end of page two", [](const std::string& doc) { return endOfPage(doc, 1); }},
        {"full inside a page of the second block",
         [](const std::string& doc) {
             return (pageEndFrom(doc, 300 * kKiB) +
                     pageEndFrom(doc, pageEndFrom(doc, 300 * kKiB))) /
                    2;
         }},
        {"full at a page end in a later block",
         [](const std::string& doc) { return pageEndFrom(doc, 520 * kKiB); }},
        {"full one byte before the end", [](const std::string& doc) { return doc.size() - 1; }},
        {"room for everything", [](const std::string& doc) { return doc.size(); }},
    };
    std::vector<SharedDiskCase> cases;
    for (const Layout& layout : layouts) {
        for (const auto& budget : budgets)
            cases.push_back({std::string(layout.name) + ", " + budget.where, layout.document,
                             layout.oddBefore, budget.at});
    }
    return cases;
}

class SharedDiskFull : public ::testing::TestWithParam<SharedDiskCase> {};

TEST_P(SharedDiskFull, LeavesWhatByteCopyingLeaves) {
    const SharedDiskCase& c = GetParam();
    const long freeBytes = static_cast<long>(c.freeBytes(c.document));
    TempDir dir;
    ModelSplit model;
    model.slotFile[1] = "doc";
    model.slotFile[2] = "odd";
    model.slotFile[3] = "even";
    model.files = {{"doc", c.document}, {"odd", c.oddBefore}, {"even", ""}};
    model.spaceFiles = {"odd", "even"};
    model.freeBytes = freeBytes;
    for (const auto& [key, bytes] : model.files) writeFile(dir.file(key), bytes);
    SplitState modelState = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen modelScreen;
    drawProgressRows(modelScreen, modelState);
    model.run(modelScreen, modelState);

    FailingCalls failing;
    failing.spacePaths = {dir.file("odd"), dir.file("even")};
    failing.freeBytes = freeBytes;
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    SplitState state = freshState("ODD.TXT", "EVEN.TXT");
    TextScreen screen;
    drawProgressRows(screen, state);
    if (model.raised != 0)
        expectSplitFails(slots, screen, state, model.raised, model.raisedAt);
    else
        splitShowingProgress(slots, screen, state, {});
    for (const char* key : {"odd", "even"}) {
        const std::string onDisk = readFile(dir.file(key));
        ASSERT_EQ(onDisk.size(), model.files[key].size()) << key;
        EXPECT_TRUE(onDisk == model.files[key]) << key << " differs from byte-at-a-time copying";
    }
    EXPECT_TRUE(sameGrid(screen, modelScreen));
    EXPECT_EQ(state.pageCounter, modelState.pageCounter);
}

INSTANTIATE_TEST_SUITE_P(Budgets, SharedDiskFull, ::testing::ValuesIn(sharedDiskCases()));

// Bytes that went out ahead of a failing write and cannot be taken back: the take-back's own
// error is reported, at the place of the write that failed.
struct TakeBackCase {
    const char* title;
    bool oddHasOldBytes;
    bool sharedDiskFills;  // else the even file meets a device error
    int truncateErrno;
    int putBackErrno;  // fails the second write to the odd file, which puts old bytes back
    std::uint16_t error;
    // The even file's take-back fails, at its cut, and only that; the odd one's otherwise.
    bool evenFails;
    // What the files hold after it: what went out before the failure, and what the failed
    // take-back could not remove.
    std::string oddAfter;
    std::string evenAfter;
};

// The document of these cases: the odd file gets pages one and three (2001 bytes: the last has no
// form feed), the even file page two.
const std::string kPageOne = std::string(1000, 'a') + "\f";
const std::string kPageTwo = std::string(1000, 'b') + "\f";
const std::string kPageThree(1000, 'c');
const std::string kOldOdd(5000, 'o');

void PrintTo(const TakeBackCase& c, std::ostream* out) { *out << c.title; }

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

class FailingTakeBack : public ::testing::TestWithParam<TakeBackCase> {};

TEST_P(FailingTakeBack, IsReportedAtTheFailingWrite) {
    const TakeBackCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("doc"), kPageOne + kPageTwo + kPageThree);
    writeFile(dir.file("odd"), c.oddHasOldBytes ? kOldOdd : "");
    FailingCalls failing;
    if (c.sharedDiskFills) {
        // Room for the odd file's share and half the even one's; old odd bytes are overwritten
        // without taking room.
        failing.spacePaths = {dir.file("odd"), dir.file("even")};
        failing.freeBytes = c.oddHasOldBytes ? 500 : 2500;
    } else {
        failing.writePath = dir.file("even");
        failing.writeBudget = 500;
        failing.writeErrno = EIO;
    }
    failing.truncateErrno = c.truncateErrno;
    if (c.evenFails) failing.truncatePath = dir.file("even");
    failing.nthWritePath = dir.file("odd");
    failing.nthWrite = c.putBackErrno != 0 ? 2 : 0;
    failing.nthWriteErrno = c.putBackErrno;
    FileSlots slots(failing.calls());
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    SplitState state = freshState("ODD", "EVEN");
    TextScreen screen;
    expectSplitFails(slots, screen, state, c.error, Place::SplitWriteEven);
    // What came before the failure stays in both files, whichever take-back failed.
    EXPECT_TRUE(readFile(dir.file("odd")) == c.oddAfter) << sizeOf(dir.file("odd")) << " odd bytes";
    EXPECT_TRUE(readFile(dir.file("even")) == c.evenAfter)
        << sizeOf(dir.file("even")) << " even bytes";
}

// On a shared disk with room for 2500 bytes, the odd file's share of 2001 leaves the even one room
// for 499 bytes of page two; a device error stops it after 500. A take-back that fails leaves the
// odd file's share, and the old bytes after it, where the failed cut or put-back left them.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailingTakeBack,
    ::testing::Values(
        TakeBackCase{"cut of the odd file fails after the disk filled", false, true, EIO, 0, 57,
                     false, kPageOne + kPageThree, std::string(499, 'b')},
        TakeBackCase{"cut of the odd file fails after an even device error", false, false, EACCES,
                     0, 75, false, kPageOne + kPageThree, std::string(500, 'b')},
        TakeBackCase{"old odd bytes cannot be put back after an even device error", true, false, 0,
                     EROFS, 70, false, kPageOne + kPageThree + kOldOdd.substr(2001),
                     std::string(500, 'b')},
        TakeBackCase{"old odd bytes cannot be put back after the disk filled", true, true, 0, EIO,
                     57, false, kPageOne + kPageThree + kOldOdd.substr(2001),
                     std::string(500, 'b')},
        TakeBackCase{"cut of the even file fails after the disk filled", false, true, EIO, 0, 57,
                     true, kPageOne, std::string(499, 'b')}));

}  // namespace
}  // namespace morvane

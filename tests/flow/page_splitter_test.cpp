/*
 * Checks the split of a document, at its form feeds, into a file of odd pages and a file of even
 * pages, while rows 10 and 11 of the screen show progress. Slot 1 is the document, slot 2 the odd
 * output and slot 3 the even one, and all three are opened before splitShowingProgress runs. The
 * largest suite gives the same starting files to an in-memory ModelSplit and takes what the model
 * leaves as the expected result. The other tests compare with written-out rows, bytes and
 * counters, call refreshProgress directly, or end the split with errors from Linux devices and the
 * position limit.
 */
#include "flow/progress_rows.hpp"
#include "split/split_buffers.hpp"

#include <gtest/gtest.h>
#include <algorithm>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_slots.hpp"
#include "lazy_bytes.hpp"
#include "screen/text_screen.hpp"
#include "split_fixture.hpp"
#include "support/case_names.hpp"

namespace morvane {
namespace {

using testing::drawProgressRows;
using testing::expectSplitFails;
using testing::freshState;
using testing::LazyBytes;
using testing::lazyRandomDocument;
using testing::lazyRun;
using testing::ModelSplit;
using testing::randomDocument;
using testing::readFile;
using testing::rowText;
using testing::sameGrid;
using testing::TempDir;
using testing::writeFile;

// Which slots open one and the same file. With OutputsShareFile, slots 2 and 3 both open "odd";
// with DocumentIsOdd or DocumentIsEven, that output slot opens the document itself, so the split
// writes into the file it is still reading.
enum class Sharing { None, OutputsShareFile, DocumentIsOdd, DocumentIsEven };

struct SplitCase {
    const char* title;
    // The random documents run to 3 MiB; held lazily, they need not be made while the table of
    // cases is built.
    LazyBytes document;
    Sharing sharing = Sharing::None;
    LazyBytes oddBefore;   // what the odd-page file held before, if it existed
    LazyBytes evenBefore;  // the same for the even-page file
    // The length of a name decides the rows it covers. "Output to - " takes columns 25 to 36 of
    // row 10 and leaves 44, so a name of 45 bytes is the shortest that moves to row 11.
    std::string oddName = "ODD.TXT";
    std::string evenName = "EVEN.TXT";
};

// GoogleTest finds this by argument lookup and prints the title for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.title; }

std::string allByteValues() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. The form feed is value 12, so two copies in a row make pages of 13, 256 and 243 bytes.
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

// The counter cases need more than 32767 page breaks, which 140000 bytes in pages of 1 to 3 bytes
// give with room to spare.
std::vector<SplitCase> splitCases() {
    const LazyBytes threeMiB = lazyRandomDocument(3 << 20, 1, 600 * 1024, 7);
    const LazyBytes shortPages = lazyRandomDocument(1 << 20, 1, 90, 8);
    return {
        {"empty", "", Sharing::None, "", ""},
        {"no form feed", "just one page, never ended", Sharing::None, "", ""},
        {"form feed first", "\fthe rest", Sharing::None, "", ""},
        {"form feed last", "one page\f", Sharing::None, "", ""},
        {"two form feeds in a row", "first\f\fthird", Sharing::None, "", ""},
        {"all 256 byte values", allByteValues() + allByteValues(), Sharing::None, "", ""},
        {"pages crossing the block size", threeMiB, Sharing::None, "", ""},
        {"many short pages", shortPages, Sharing::None, "", ""},
        {"more pages than the counter holds", lazyRandomDocument(140000, 1, 3, 10), Sharing::None,
         "", ""},
        {"longer outputs before are cut", "ab\fcd\fef", Sharing::None, lazyRun(5 << 20, 'o'),
         lazyRun(300000, 'e')},
        {"long outputs before, long document", threeMiB, Sharing::None, lazyRun(4 << 20, 'o'),
         std::string(100, 'e')},
        {"outputs on the same file", "odd one\feven two\fodd three\f", Sharing::OutputsShareFile,
         "", ""},
        {"outputs on the same file, large", threeMiB, Sharing::OutputsShareFile,
         lazyRun(1 << 20, 'x'), ""},
        {"document as its own odd output", threeMiB, Sharing::DocumentIsOdd, "", ""},
        {"document as its own even output", shortPages, Sharing::DocumentIsEven, "", ""},
        // A name longer than the rest of row 10 starts on row 11 and leaves row 10 partly as the
        // other name's refresh wrote it.
        {"short pages, odd name past row 10", shortPages, Sharing::None, "", "",
         std::string(45, 'O'), "E"},
        {"short pages, even name over three rows", shortPages, Sharing::None, "", "", "O",
         std::string(200, 'E')},
        {"five pages in one block, long odd name", "a\fb\fc\fd\fe\f", Sharing::None, "", "",
         std::string(45, 'O'), "E"},
        {"six pages in one block, long odd name", "a\fb\fc\fd\fe\ff\f", Sharing::None, "", "",
         std::string(45, 'O'), "E"},
        {"counter wrap, long names", lazyRandomDocument(140000, 1, 3, 12), Sharing::None, "", "",
         std::string(60, 'O'), std::string(130, 'E')},
    };
}

class SplitAgainstByteCopy : public ::testing::TestWithParam<SplitCase> {};

// Runs the real split on files and the byte-at-a-time model on the same start, then compares the
// three files, the screen and the state.
TEST_P(SplitAgainstByteCopy, LeavesFilesAndScreenAsByteCopyingDoes) {
    const SplitCase& c = GetParam();
    const std::string& document = c.document;
    TempDir dir;
    const std::string doc = dir.file("doc"), odd = dir.file("odd"), even = dir.file("even");
    ModelSplit model;
    model.slotFile[1] = "doc";
    model.slotFile[2] = c.sharing == Sharing::DocumentIsOdd ? "doc" : "odd";
    model.slotFile[3] = c.sharing == Sharing::DocumentIsEven     ? "doc"
                        : c.sharing == Sharing::OutputsShareFile ? "odd"
                                                                 : "even";
    model.files["doc"] = c.document;
    // When slot 2 is the document, storing oddBefore here would replace the document set just
    // above.
    if (c.sharing != Sharing::DocumentIsOdd) model.files[model.slotFile[2]] = c.oddBefore;
    // With shared outputs slot 3 is "odd", and an empty evenBefore would wipe the old bytes just
    // stored there. With DocumentIsEven it would wipe the document.
    if (c.sharing == Sharing::None || c.sharing == Sharing::DocumentIsOdd)
        model.files[model.slotFile[3]] = c.evenBefore;
    // Must come before model.run, which turns model.files from the starting contents into the
    // expected ones.
    for (const auto& [key, bytes] : model.files) writeFile(dir.file(key), bytes);

    SplitState modelState = freshState(c.oddName, c.evenName);
    TextScreen modelScreen;
    drawProgressRows(modelScreen, modelState);
    model.run(modelScreen, modelState);

    SplitState state = freshState(c.oddName, c.evenName);
    TextScreen screen;
    drawProgressRows(screen, state);
    FileSlots slots;
    slots.openSlot(1, doc);
    slots.openSlot(2, dir.file(model.slotFile[2]));
    slots.openSlot(3, dir.file(model.slotFile[3]));
    int frames = 0;
    // The callback counts busy frames, to be checked against the number of blocks below.
    splitShowingProgress(slots, screen, state, [&] { ++frames; });

    for (const auto& [key, bytes] : model.files) {
        const std::string onDisk = readFile(dir.file(key));
        // The size check stops the test at the first file of the wrong length. The contents are
        // compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, which can be
        // megabytes long.
        ASSERT_EQ(onDisk.size(), bytes.size()) << key;
        EXPECT_TRUE(onDisk == bytes) << key << " differs from byte-at-a-time copying";
    }
    EXPECT_TRUE(sameGrid(screen, modelScreen));
    EXPECT_EQ(state.pageCounter, modelState.pageCounter);
    EXPECT_EQ(state.currentTag, modelState.currentTag);
    // Counted in the case's own bytes, not in the file on disk, which the split has overwritten
    // when the document is also an output.
    const auto formFeeds =
        static_cast<std::uint64_t>(std::count(document.begin(), document.end(), '\f'));
    EXPECT_EQ(state.tally.formFeeds, formFeeds);
    // False for an empty document and for "one page\f", true for "\fthe rest". The empty test
    // comes first because back() on an empty string is undefined.
    EXPECT_EQ(state.tally.endsInsidePage, !document.empty() && document.back() != '\f');
    // One busy frame for each block read.
    constexpr std::size_t kBlock = SplitBuffers::kBlockSize;
    // Division rounded up: an empty document gives 0 frames, kBlock bytes give 1 and kBlock + 1
    // bytes give 2.
    EXPECT_EQ(frames, static_cast<int>((document.size() + kBlock - 1) / kBlock));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Documents, SplitAgainstByteCopy, ::testing::ValuesIn(splitCases()),
                         testing::ByTitle{});
// clang-format on

// Rows 10 and 11 after the first, second and third page break, and with no page break at all,
// with names of 12 and 8 bytes. The rest of the screen stays as the progress screen drew it.
struct RowsCase {
    const char* title;
    LazyBytes document;
    std::string row10;
    std::uint8_t row10Attribute;
    // Colour of the blanks from the end of the row 10 text to column 80. It differs from the
    // text's colour only when no break has redrawn the row.
    std::uint8_t restOfRow10Attribute;
    std::string row11;
    std::uint8_t row11Attribute;
    std::string evenBytes;
    int pageCounter;  // the number the next break will show
};

void PrintTo(const RowsCase& c, std::ostream* out) { *out << c.title; }

class ProgressRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ProgressRows, ShowTheFileNowWrittenAndThePageCount) {
    const RowsCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("doc"), c.document);
    SplitState state = freshState("ODDPAGES.TXT", "EVEN.TXT");
    TextScreen screen, before;
    drawProgressRows(screen, state);
    drawProgressRows(before, state);
    FileSlots slots;
    slots.openSlot(1, dir.file("doc"));
    slots.openSlot(2, dir.file("odd"));
    slots.openSlot(3, dir.file("even"));
    // No callback is passed here, so the split must also run without one.
    splitShowingProgress(slots, screen, state, {});

    // The text starts at column 25 and blanks must fill the other columns. After one break
    // "EVEN.TXT" stands where the longer "ODDPAGES.TXT" was, so its last four characters must be
    // gone.
    EXPECT_EQ(rowText(screen, 10),
              std::string(24, ' ') + c.row10 + std::string(56 - c.row10.size(), ' '));
    for (int column = 25; column <= 80; ++column)
        EXPECT_EQ(screen.cell(10, column).attribute, column < 25 + static_cast<int>(c.row10.size())
                                                         ? c.row10Attribute
                                                         : c.restOfRow10Attribute)
            << "row 10, column " << column;
    // Only the expected text is compared; the rest of row 11 is left unchecked.
    EXPECT_EQ(rowText(screen, 11).substr(24, c.row11.size()), c.row11);
    for (int column = 25; column < 25 + static_cast<int>(c.row11.size()); ++column)
        EXPECT_EQ(screen.cell(11, column).attribute, c.row11Attribute)
            << "row 11, column " << column;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        if (row == 10 || row == 11) continue;
        for (int column = 1; column <= TextScreen::kColumns; ++column)
            ASSERT_TRUE(screen.cell(row, column) == before.cell(row, column))
                << "row " << row << ", column " << column;
    }
    // The colour and cursor are those left after row 11 was printed, with the cursor at the start
    // of the next row. This holds without a break too, from the first drawing.
    EXPECT_EQ(screen.attribute(), c.row11Attribute);
    EXPECT_EQ(screen.cursorRow(), 12);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(readFile(dir.file("even")), c.evenBytes);
    EXPECT_EQ(state.pageCounter, c.pageCounter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Breaks, ProgressRows,
    ::testing::Values(
        RowsCase{"one break", "one\ftwo", "Output to - EVEN.TXT", 0x0A, 0x0A, "Now writing page #  1 ", 0x0B, "two", 2},
        RowsCase{"two breaks", "one\ftwo\fthree", "Output to - ODDPAGES.TXT", 0x0B, 0x0B, "Now writing page #  2 ", 0x0B, "two\f", 3},
        RowsCase{"three breaks", "one\ftwo\fthree\f", "Output to - EVEN.TXT", 0x0B, 0x0B, "Now writing page #  3 ", 0x0B, "two\f", 4},
        // Several blocks without a form feed: the rows stay as first drawn.
        RowsCase{"no break", lazyRun(600000, 'a'), "Output to - ODDPAGES.TXT", 0x0B, 0x0F, "Now writing page #  1 ", 0x0A, "", 1}),
    [](const auto& p) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "one break"
        // becomes "one_break". A title with other punctuation would be rejected.
        for (char ch : std::string(p.param.title)) name += ch == ' ' ? '_' : ch;
        return name;
    });
// clang-format on

TEST(RefreshProgress, CounterWrapsAfter32767) {
    SplitState state = freshState("A", "B");
    state.pageCounter = 32767;
    TextScreen screen;
    refreshProgress(screen, state);
    EXPECT_EQ(rowText(screen, 11).substr(24, 26), "Now writing page #  32767 ");
    // The row shows the counter as it was before the call, and the stored value then steps on as a
    // signed 16-bit number, from 32767 to -32768.
    EXPECT_EQ(state.pageCounter, -32768);
    refreshProgress(screen, state);
    // The minus sign takes the column that is blank before a positive number, so both texts are 26
    // characters long.
    EXPECT_EQ(rowText(screen, 11).substr(24, 26), "Now writing page # -32768 ");
}

// Errors from the devices Linux has for them, through the whole split.
struct DeviceCase {
    const char* title;
    std::string document;
    bool oddIsFull;
    std::uint16_t error;
    Place place;
    // Compared only when the even output is the full one; evenAfter is compared only in the
    // opposite case, since /dev/full keeps nothing to read back.
    std::string oddAfter;
    std::string evenAfter;
    int slotClosed;
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.title << " output full"; }

class SplitOnFullDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SplitOnFullDevice, WritesWhatFitsThenDiskFullWithTheSlotClosed) {
    const DeviceCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("doc"), c.document);
    SplitState state = freshState("ODD", "EVEN");
    TextScreen screen;
    drawProgressRows(screen, state);
    FileSlots slots;
    slots.openSlot(1, dir.file("doc"));
    // Every write to /dev/full fails with ENOSPC, so the first byte meant for that output raises
    // the error.
    slots.openSlot(2, c.oddIsFull ? "/dev/full" : dir.file("odd"));
    slots.openSlot(3, c.oddIsFull ? dir.file("even") : "/dev/full");
    expectSplitFails(slots, screen, state, c.error, c.place);
    EXPECT_FALSE(slots.isOpen(c.slotClosed));
    EXPECT_TRUE(slots.isOpen(1));
    // The other output holds just what precedes the failing byte. With "abc\fdef\fghi" and the
    // even output full, the odd file ends as "abc\f": "ghi" belongs to it but comes after the
    // failing "d".
    EXPECT_EQ(readFile(dir.file(c.oddIsFull ? "even" : "odd")),
              c.oddIsFull ? c.evenAfter : c.oddAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    DevFull, SplitOnFullDevice,
    ::testing::Values(DeviceCase{"odd", "abc\fdef", true, 61, Place::SplitWriteOdd, "", "", 2},
                      DeviceCase{"even", "abc\fdef\fghi", false, 61, Place::SplitWriteEven, "abc\f", "", 3}));
// clang-format on

TEST(SplitPositionLimit, EndlessDocumentStopsAtTheLastPosition) {
    FileSlots slots;
    // /dev/zero never ends and yields no form feed, so page one never finishes and every byte goes
    // to the odd output.
    slots.openSlot(1, "/dev/zero");
    slots.openSlot(2, "/dev/null");
    slots.openSlot(3, "/dev/null");
    SplitState state = freshState("A", "B");
    TextScreen screen;
    expectSplitFails(slots, screen, state, 63, Place::SplitRead);
    EXPECT_EQ(slots.position(1), FileSlots::kLastPosition);
    // The odd output has taken as many bytes as were read, so nothing read before the failure is
    // lost. The even output stays at 0 because no page two began.
    EXPECT_EQ(slots.position(2), FileSlots::kLastPosition);
    EXPECT_EQ(slots.position(3), 0);
}

}  // namespace
}  // namespace morvane

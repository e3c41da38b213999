/*
 * Runs selectFormFeedPages on small documents and on a pipe, and compares the scratch file it
 * names with the bytes expected. SelectionRig carries the table cases and the failure cases:
 * openDocument fills the document slot, select runs the selection, and written closes the scratch
 * slots and reads the result back, so they are called in that order. The pipe test wires its own
 * slots, because its input has no path and can be read only once. The failure cases aim an error
 * at one path and check that the FileFailure raised names it.
 */
#include "split/form_feed_selection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "files/command_slots.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "support/case_names.hpp"
#include "support/failing_calls.hpp"
#include "support/file_failures.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::failureOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Keeps just the latest position reported, which the table test compares with the document's size.
class QuietEvents final : public SplitEvents {
public:
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override { lastPosition = position; }
    std::int64_t lastPosition = 0;
};

// The document on slot 1 of one set of slots, the scratch files by name in the same directory.
struct SelectionRig {
    TempDir dir;
    // Declared ahead of both FileSlots because their initialisers call failing.calls();
    // destruction runs in reverse, so it also outlives them.
    FailingCalls failing;
    FileSlots document{failing.calls()};
    FileSlots scratch{failing.calls()};
    QuietEvents events;

    std::string scratchPath(int slot) const { return dir.file("scratch" + std::to_string(slot)); }

    // The slot is opened under the file's path, and that path is the name a read failure is
    // expected to carry.
    void openDocument(const std::string& bytes) {
        writeFile(dir.file("doc"), bytes);
        document.openSlot(kDocumentSlot, dir.file("doc"), Naming::AsPath);
    }
    // Scratch files are opened through the callback, so the selection itself asks for a slot when
    // it needs one.
    FormFeedSelected select(const PageSelection& selection) {
        return selectFormFeedPages(
            document, scratch,
            [this](int slot) { scratch.openSlot(slot, scratchPath(slot), Naming::AsPath); },
            selection, events);
    }
    // The result may be in either scratch file, so both slots are closed and selected.slot tells
    // which one to read.
    std::string written(const FormFeedSelected& selected) {
        scratch.closeSlot(1);
        scratch.closeSlot(2);
        return readFile(scratchPath(selected.slot));
    }
};

constexpr std::uint64_t kAll = kToTheEnd;
const std::string kFive = "a\fb\fc\fd\fe";  // the last page without its form feed
const std::string kThree = "a\fb\fc\f";

struct SelectionCase {
    std::string title;
    std::string document;
    PageSelection selection;
    std::string written;
    std::uint64_t documentPages;
    // Counts pages and pads before the window cuts anything: two copies of five pages give 5 + 1 +
    // 5 = 11, even where the window leaves nothing to write.
    std::uint64_t wholeSequence;
    // True where a range with a stated last page begins inside the document and ends past it, as 3
    // to 9 of five pages; a range to the end, or one that begins past the end, leaves it false.
    bool clipped;
};

// GoogleTest finds this by argument-dependent lookup and prints the title in place of the raw
// struct.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.title; }

// A selection lists page ranges (none means the whole document), copies, then a window of two-page
// sheets, counted from 0 with its end excluded. For {{}, 2, 1, 4} on five pages the sheets are ab,
// cd, e and pad, ab, cd, e; sheets 1 to 3 are written.
std::vector<SelectionCase> selectionCases() {
    return {
        {"a range inside", kFive, {{{2, 4}}}, "b\fc\fd\f", 5, 3, false},
        {"a page and a range to the end", kFive, {{{1, 1}, {4, kAll}}}, "a\fd\fe", 5, 3, false},
        {"a range past the end", kFive, {{{3, 9}}}, "c\fd\fe", 5, 3, true},
        {"a range after the end", kFive, {{{7, kAll}}}, "", 5, 0, false},
        {"the last page ending in a form feed", kThree, {{{2, kAll}}}, "b\fc\f", 3, 2, false},
        // An odd copy is padded with an empty page; its last page gets the form feed it lacked.
        {"two copies of an odd count",
         kFive,
         {{}, 2},
         "a\fb\fc\fd\fe\f\fa\fb\fc\fd\fe",
         5,
         11,
         false},
        {"two copies of an even count", kFive, {{{1, 2}}, 2}, "a\fb\fa\fb\f", 5, 4, false},
        {"three copies of one page", kThree, {{{1, 1}}, 3}, "a\f\fa\f\fa\f", 3, 5, false},
        {"a window across two copies", kFive, {{}, 2, 1, 4}, "c\fd\fe\f\fa\fb\f", 5, 11, false},
        {"a window on the last sheet alone", kFive, {{}, 1, 2, 3}, "e", 5, 5, false},
        {"a window in the second copy only",
         kFive,
         {{}, 2, 3, kAll},
         "a\fb\fc\fd\fe",
         5,
         11,
         false},
        {"a window past the end", kFive, {{}, 2, 9, kAll}, "", 5, 11, false},
        {"a window ending on a pad", "only", {{}, 2, 0, 1}, "only\f\f", 1, 3, false},
        {"copies of a document without form feeds", "only", {{}, 2}, "only\f\fonly", 1, 3, false},
        {"an empty document", "", {{}, 2}, "", 0, 0, false},
        {"an empty document with a range", "", {{{1, kAll}}}, "", 0, 0, false},
    };
}

class FormFeedSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(FormFeedSelection, WritesTheSequenceInItsWindow) {
    const SelectionCase& c = GetParam();
    SelectionRig rig;
    rig.openDocument(c.document);
    const FormFeedSelected selected = rig.select(c.selection);
    EXPECT_EQ(rig.written(selected), c.written);
    EXPECT_EQ(selected.taken.documentPages, c.documentPages);
    EXPECT_EQ(selected.taken.wholeSequence, c.wholeSequence);
    EXPECT_EQ(selected.taken.clipped, c.clipped);
    // Describes the document as read, not the selection: it holds even where the range leaves the
    // last page out.
    EXPECT_EQ(selected.document.endsInsidePage, !c.document.empty() && c.document.back() != '\f');
    EXPECT_EQ(selected.pages, PageSequence(c.selection, c.documentPages).size());
    // The whole document has to be read even when the range ends early, since its pages are
    // counted to the end.
    EXPECT_EQ(rig.events.lastPosition, static_cast<std::int64_t>(c.document.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormFeedSelection, ::testing::ValuesIn(selectionCases()),
                         testing::ByTitle{});

// Pages longer and shorter than a block, so that pages and form feeds fall across blocks.
std::vector<std::string> pagesAcrossBlocks() {
    std::vector<std::string> pages;
    for (int page = 0; page < 40; ++page) {
        // Every third page is long: page index 3 has 70,039 bytes before its form feed, index 4
        // only 9.
        const std::size_t length = page % 3 == 0 ? 70'000 + 13 * page : 5 + page;
        pages.push_back(std::string(length, static_cast<char>('A' + page % 26)) + '\f');
    }
    return pages;
}

TEST(FormFeedSelectionFromAPipe, ReadsThePipeOnceAndCopiesFromWhatItWrote) {
    const std::vector<std::string> pages = pagesAcrossBlocks();
    std::string document;
    for (const std::string& page : pages) document += page;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The document is close to a megabyte, more than a pipe normally holds, so it must be written
    // while the selection reads. A write may take only part of the bytes, hence the loop; closing
    // the end afterwards gives the reader its end of file.
    std::thread feeder([&] {
        for (std::size_t done = 0; done < document.size();) {
            const ssize_t put = ::write(ends[1], document.data() + done, document.size() - done);
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        ::close(ends[1]);
    });
    TempDir dir;
    CommandSlots input;
    input.adoptDescriptor(kDocumentSlot, ends[0], Reading::InOrder, "-");
    FileSlots scratch;
    QuietEvents events;
    // Pages 3 to 37 (35 of them, an odd count) twice: the second copy begins on a sheet of its
    // own.
    const PageSelection selection{{{3, 37}}, 2};
    const FormFeedSelected selected = selectFormFeedPages(
        input, scratch,
        [&](int slot) {
            scratch.openSlot(slot, dir.file("s" + std::to_string(slot)), Naming::AsPath);
        },
        selection, events);
    feeder.join();
    scratch.closeSlot(1);
    scratch.closeSlot(2);
    std::string copy;
    // Indexes count from 0, so 2 to 36 are pages 3 to 37.
    for (std::size_t page = 2; page < 37; ++page) copy += pages[page];
    EXPECT_EQ(readFile(dir.file("s2")), copy + "\f" + copy);
    // 35 pages, one pad and 35 pages again.
    EXPECT_EQ(selected.pages, 71u);
    // Includes pages 38 to 40, so the pipe is read on past the end of the range.
    EXPECT_EQ(selected.taken.documentPages, 40u);
}

TEST(FormFeedSelectionFailures, NameTheFileThatFailed) {
    {
        SCOPED_TRACE("the document cannot be read");
        SelectionRig rig;
        rig.openDocument(kFive);
        rig.failing.readPath = rig.dir.file("doc");
        rig.failing.readErrno = EIO;
        const FileFailure failure = failureOf([&] { rig.select({{{2, 4}}}); });
        EXPECT_EQ(failure.name, rig.dir.file("doc"));
        EXPECT_EQ(failure.systemError, EIO);
    }
    // Two copies make the selection write to both scratch files, so the same selection can meet a
    // failure in either.
    for (const int slot : {1, 2}) {
        SCOPED_TRACE("scratch file " + std::to_string(slot) + " cannot be written");
        SelectionRig rig;
        rig.openDocument(kFive);
        rig.failing.writePath = rig.scratchPath(slot);
        rig.failing.writeBudget = 3;
        rig.failing.writeErrno = EIO;
        const FileFailure failure = failureOf([&] { rig.select({{}, 2}); });
        EXPECT_EQ(failure.name, rig.scratchPath(slot));
        EXPECT_EQ(failure.step, FileStep::Write);
        EXPECT_EQ(failure.systemError, EIO);
    }
}

}  // namespace
}  // namespace morvane

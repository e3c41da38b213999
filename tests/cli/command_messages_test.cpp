/*
 * Pins the exact text of the lines the command shows: errors, the summary of a split, and the
 * warnings about page ranges and missing form feeds. Each test passes plain values to a function
 * that builds a line and compares the whole string it returns, so punctuation, prefix and final
 * newline are checked too. No document is split here; the page counts are simply given.
 */
#include "cli/command_messages.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace morvane {
namespace {

ShownFile named(std::string_view name) { return ShownFile::named(name); }

TEST(ErrorLines, NameTheFileAndGiveTheMessageTablesText) {
    // The number picks the message and errno may add a reason: 76 reads Path not found, and ENOENT
    // has nothing to add to it.
    EXPECT_EQ(errorLine(named("out/odd.prn"), 76, ENOENT),
              "morvane: out/odd.prn: Path not found\n");
    EXPECT_EQ(errorLine(named("doc"), 61, ENOSPC), "morvane: doc: Disk full\n");
    // With no file and errno 0, both the name and the reason drop out of the line.
    EXPECT_EQ(errorLine({}, 7, 0), "morvane: Out of memory\n");
}

TEST(ErrorLines, AddTheSystemsReasonOnlyWhereItSaysMore) {
    // The reasons are in glibc's wording for each errno; another C library may word them
    // differently.
    EXPECT_EQ(errorLine(named("fifo"), 63, ESPIPE),
              "morvane: fifo: Bad record number (Illegal seek)\n");
    EXPECT_EQ(errorLine(named("odd"), 63, EFBIG),
              "morvane: odd: Bad record number (File too large)\n");
    EXPECT_EQ(errorLine(named("d"), 75, EISDIR),
              "morvane: d: Path/File access error (Is a directory)\n");
    EXPECT_EQ(errorLine(named("o"), 70, EROFS),
              "morvane: o: Permission denied (Read-only file system)\n");
    EXPECT_EQ(errorLine(named("o"), 61, EDQUOT), "morvane: o: Disk full (Disk quota exceeded)\n");
    // A lock held by another on a read or write, space that ran out behind a device error on a
    // read, and no room for another file where one is made.
    EXPECT_EQ(errorLine(named("d"), 70, EAGAIN),
              "morvane: d: Permission denied (Resource temporarily unavailable)\n");
    // ENOSPC is left out after Disk full above but shown with 57 and 67: the choice rests on the
    // pair, not on errno alone.
    EXPECT_EQ(errorLine(named("d"), 57, ENOSPC),
              "morvane: d: Device I/O error (No space left on device)\n");
    EXPECT_EQ(errorLine(named("o"), 67, ENOSPC),
              "morvane: o: Too many files (No space left on device)\n");
    // Words the message already says, a write refused for want of access, and a reason that is
    // not the one behind this error.
    EXPECT_EQ(errorLine(named("o"), 57, EIO), "morvane: o: Device I/O error\n");
    EXPECT_EQ(errorLine(named("o"), 75, EBADF), "morvane: o: Path/File access error\n");
    EXPECT_EQ(errorLine(named("o"), 61, ESPIPE), "morvane: o: Disk full\n");
}

TEST(SummaryLines, CountThePagesEachFileGot) {
    EXPECT_EQ(summaryLine(named("doc.prn"), named("odd.prn"), named("even.prn"), {37, false}),
              "doc.prn: 37 pages, 19 to odd.prn, 18 to even.prn\n");
    // The padding page is named apart: 37 pages split as 19 and 18, and the empty one evens the
    // files without entering either count.
    EXPECT_EQ(summaryLine(named("doc.prn"), named("odd.prn"), named("even.prn"), {37, true}),
              "doc.prn: 37 pages, 19 to odd.prn, 18 and an empty one to even.prn\n");
    EXPECT_EQ(summaryLine(named("d"), named("o"), named("e"), {1, false}),
              "d: 1 page, 1 to o, 0 to e\n");
    EXPECT_EQ(summaryLine(named("d"), named("o"), named("e"), {0, false}),
              "d: 0 pages, 0 to o, 0 to e\n");
    // Above 4294967295, so a page count held in 32 bits would come out wrong.
    EXPECT_EQ(summaryLine(named("d"), named("o"), named("e"), {5'000'000'000, false}),
              "d: 5000000000 pages, 2500000000 to o, 2500000000 to e\n");
}

TEST(SummaryLines, SayWhatASelectionTook) {
    struct Case {
        std::uint64_t pages;
        bool padded;
        std::string_view format;
        SelectionCounts selection;
        std::string line;
    };
    // The halves come from the pages written: 71 gives 36 and 35. The selection supplies the rest:
    // 14-48 is 48 - 14 + 1 = 35 pages of 60.
    const Case cases[] = {
        {71,
         false,
         "PDF",
         {60, "14-48", 35, 2},
         "r.pdf: PDF, 60 pages, pages 14-48 taken (35 pages), 2 copies: 36 to o, 35 to e\n"},
        {1, false, {}, {60, "7", 1, 1}, "r.pdf: 60 pages, page 7 taken (1 page): 1 to o, 0 to e\n"},
        {3, true, {}, {3, "", 3, 1}, "r.pdf: 3 pages: 2 to o, 1 and an empty one to e\n"},
        {6, false, {}, {3, "", 3, 2}, "r.pdf: 3 pages, 2 copies: 3 to o, 3 to e\n"},
    };
    for (const Case& c : cases) {
        SplitCounts counts{c.pages, c.padded, c.format};
        counts.selection = c.selection;
        EXPECT_EQ(summaryLine(named("r.pdf"), named("o"), named("e"), counts), c.line);
    }
}

TEST(SummaryLines, TellOfRangesCutAndOfNoneTaken) {
    EXPECT_EQ(rangesCutLine(named("r.pdf"), 60, "50-70", "50-60"),
              "morvane: warning: r.pdf has 60 pages: --pages=50-70 taken as 50-60\n");
    // This one has no program prefix and no newline, unlike the warning above.
    EXPECT_EQ(nothingTakenComplaint(ShownFile::called("standard input"), 1, "2-"),
              "standard input has 1 page: --pages=2- takes none");
}

TEST(SummaryLines, WarnOfADocumentWithoutFormFeeds) {
    EXPECT_EQ(noFormFeedLine(named("doc.ps"), named("odd.ps")),
              "morvane: doc.ps: no form feed: the whole document went to odd.ps as page 1 "
              "(PostScript and PDF files have none)\n");
}

}  // namespace
}  // namespace morvane

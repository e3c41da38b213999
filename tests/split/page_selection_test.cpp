/*
 * Checks how a text of page ranges becomes the list of pages each output prints. Text is read into
 * ranges that count from 1, a selection adds copies and a window of sheets, and a page sequence
 * turns these into page indexes that count from 0. The last test deals such a sequence to the odd
 * and even outputs. The tests work on values alone, with no document opened.
 */
#include "split/page_selection.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "split/whole_documents.hpp"

namespace morvane {
namespace {

constexpr std::size_t kBlank = kNoPage;

TEST(PageRanges, AreReadAsLpWritesThem) {
    struct Case {
        std::string text;
        std::vector<PageRange> ranges;
    };
    // A single number is a range with equal ends, a missing start means page 1, and a missing end
    // is held as kToTheEnd.
    const std::vector<Case> cases = {
        {"7", {{7, 7}}},
        {"1-4,7,9-", {{1, 4}, {7, 7}, {9, kToTheEnd}}},
        {"-3", {{1, 3}}},
        {"14-48", {{14, 48}}},
        {"2-2,3", {{2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        const RangesRead read = readPageRanges(c.text);
        EXPECT_EQ(read.complaint, "") << c.text;
        EXPECT_EQ(read.ranges, c.ranges) << c.text;
    }
}

TEST(PageRanges, ThatAreNotPagesInOrderAreRefused) {
    // Each range must start after the one before it ends, so "1-5,5" fails on the shared 5, and
    // nothing may follow an open range. The last text is too large for 64 bits.
    for (const char* text : {"", ",", "0", "1,,2", "a", "1-a", "4-2", "3,2", "1-5,5", "1-5,3-7",
                             "2-,9", "-", "1--2", "+3", "1 ,2", "99999999999999999999"}) {
        const RangesRead read = readPageRanges(text);
        EXPECT_NE(read.complaint, "") << "'" << text << "'";
        EXPECT_TRUE(read.ranges.empty()) << text;
    }
}

TEST(PageRanges, AreWrittenBackAsRead) {
    // Only texts in their shortest form can come back unchanged: "3-3" reads as the same range as
    // "3".
    for (const char* text : {"1-4,7,9-", "3", "2-6"})
        EXPECT_EQ(pageRangesText(readPageRanges(text).ranges), text);
}

std::vector<std::size_t> listOf(const PageSequence& sequence) {
    std::vector<std::size_t> pages;
    for (std::uint64_t i = 0; i < sequence.size(); ++i) pages.push_back(sequence[i]);
    return pages;
}

struct SequenceCase {
    const char* name;
    const char* ranges;  // empty: every page
    std::uint32_t copies;
    std::uint64_t firstSheet;
    std::uint64_t endSheet;
    std::uint64_t documentPages;
    std::vector<std::size_t> pages;
    // Counted before the window is cut, with the blanks between copies: pages 1-3 twice make 3 + 1
    // + 3 = 7.
    std::uint64_t wholeSize;
    // Set when a range with a stated end runs past the document; an open range such as "7-" does
    // not set it.
    bool clipped;
};

// Pages from 0; each copy but the last padded to whole sheets; the window in sheets.
TEST(PageSequences, TakeTheRangesCopiesAndSheetsAsked) {
    const std::vector<SequenceCase> cases = {
        {"every page", "", 1, 0, kToTheEnd, 4, {0, 1, 2, 3}, 4, false},
        {"no pages", "", 3, 0, kToTheEnd, 0, {}, 0, false},
        {"ranges", "2-3,5-", 1, 0, kToTheEnd, 6, {1, 2, 4, 5}, 4, false},
        {"an odd count copied", "1-3", 2, 0, kToTheEnd, 9, {0, 1, 2, kBlank, 0, 1, 2}, 7, false},
        {"an even count copied", "", 3, 0, kToTheEnd, 2, {0, 1, 0, 1, 0, 1}, 6, false},
        {"a range past the end", "3-9", 1, 0, kToTheEnd, 5, {2, 3, 4}, 3, true},
        {"a range wholly past the end", "2,7-9", 1, 0, kToTheEnd, 5, {1}, 1, true},
        {"nothing left", "7-", 1, 0, kToTheEnd, 5, {}, 0, false},
        {"a batch", "", 1, 1, 2, 7, {2, 3}, 7, false},
        {"the last batch", "", 1, 2, 4, 5, {4}, 5, false},
        {"a window across copies", "1-3", 2, 1, 3, 9, {2, kBlank, 0, 1}, 7, false},
        {"a window past the end", "", 1, 5, 9, 4, {}, 4, false},
    };
    for (const SequenceCase& c : cases) {
        PageSelection selection;
        // Empty text is refused with no ranges, and a selection without ranges takes every page.
        selection.ranges = readPageRanges(c.ranges).ranges;
        selection.copies = c.copies;
        selection.firstSheet = c.firstSheet;
        // The end sheet is exclusive: sheets 1 to 3 cover positions 2 to 5 of the sequence.
        selection.endSheet = c.endSheet;
        const PageSequence sequence(selection, c.documentPages);
        EXPECT_EQ(listOf(sequence), c.pages) << c.name;
        EXPECT_EQ(sequence.wholeSize(), c.wholeSize) << c.name;
        EXPECT_EQ(sequence.clipped(), c.clipped) << c.name;
    }
}

// Odd and even are counted within the sequence, and --pad and --reverse-even work on it as on a
// document of its pages.
TEST(PageSequences, AreDealtToTheOutputs) {
    PageChoice choice;
    choice.reverseEven = true;
    choice.pad = true;
    choice.selection.ranges = readPageRanges("2-4,8").ranges;
    choice.selection.copies = 2;
    // 1 2 3 7 | 1 2 3 7
    EXPECT_EQ(pagesOf(Output::Odd, 10, choice), (std::vector<std::size_t>{1, 3, 1, 3}));
    // Positions 2, 4, 6 and 8 hold 2 7 2 7, here read backwards.
    EXPECT_EQ(pagesOf(Output::Even, 10, choice), (std::vector<std::size_t>{7, 2, 7, 2}));
    choice.selection.ranges = readPageRanges("1-3").ranges;
    // 0 1 2 _ | 0 1 2, the last copy padded by --pad, first when reversed
    EXPECT_EQ(pagesOf(Output::Odd, 10, choice), (std::vector<std::size_t>{0, 2, 0, 2}));
    EXPECT_EQ(pagesOf(Output::Even, 10, choice), (std::vector<std::size_t>{kBlank, 1, kBlank, 1}));
    const OutputPages even(Output::Even, 10, choice);
    // Four sheets, evens reversed: the first even page out backs the last sheet, 3.
    EXPECT_EQ(even.sheetOf(0), 3u);
    EXPECT_EQ(even.sheetOf(3), 0u);
}

}  // namespace
}  // namespace morvane

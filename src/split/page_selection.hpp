#pragma once
// Which of a document's pages a split takes, and in what sequence: the pages of --pages in
// their order, made --copies times over (each copy but the last padded to whole sheets, so
// that the next begins on a front), and of that only the sheets printed now (a batch of
// --print, or the sheets printed again). Odd and even are counted within the sequence: its
// first page is a front. Pure: the splitters ask it page by page once they know the count.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A range's open end: to the document's last page.
inline constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// Pages first to last of the document, numbered from 1, both included.
struct PageRange {
    std::uint64_t first = 1;
    std::uint64_t last = kToTheEnd;
};

inline bool operator==(const PageRange& a, const PageRange& b) {
    return a.first == b.first && a.last == b.last;
}

// "1-4,7,9-" as lp -P writes them: each range ascending, after the one before it, and no
// page twice. Empty ranges and a complaint (a few words, for "invalid --pages: ...") when the
// text is not that.
struct RangesRead {
    std::vector<PageRange> ranges;
    std::string complaint;
};
RangesRead readPageRanges(std::string_view text);
// The ranges written back as they are read.
std::string pageRangesText(const std::vector<PageRange>& ranges);

struct PageSelection {
    std::vector<PageRange> ranges;  // empty: every page
    std::uint32_t copies = 1;
    // The sheets of the sequence taken now, numbered from 0: [firstSheet, endSheet).
    std::uint64_t firstSheet = 0;
    std::uint64_t endSheet = kToTheEnd;
    // Every page once, every sheet: the document's own pages as they are.
    bool everything() const {
        return ranges.empty() && copies == 1 && firstSheet == 0 && endSheet == kToTheEnd;
    }
    // The same with another window of sheets.
    PageSelection sheets(std::uint64_t first, std::uint64_t end) const;
};

// An index that stands for an empty page: the same as kBlankPage of whole_documents.hpp.
inline constexpr std::size_t kNoPage = std::numeric_limits<std::size_t>::max();

class PageSequence {
public:
    PageSequence(const PageSelection& selection, std::uint64_t documentPages);

    std::uint64_t documentPages() const { return documentPages_; }
    // The document's pages one copy holds.
    std::uint64_t selectedPages() const { return selected_; }
    // A range reached past the document's last page, and was cut there.
    bool clipped() const { return clipped_; }
    // The pages of every copy with their pads, before the window; its sheets are half of it,
    // rounded up.
    std::uint64_t wholeSize() const { return wholeSize_; }
    std::uint64_t wholeSheets() const { return (wholeSize_ + 1) / 2; }
    // The sheets taken now, cut to those there are.
    std::uint64_t firstSheet() const { return firstSheet_; }
    // The sequence in the window.
    std::uint64_t size() const { return size_; }
    // The i-th page of the window: a page of the document numbered from 0, or kNoPage for the
    // empty page that pads a copy.
    std::size_t operator[](std::uint64_t i) const;

private:
    struct Run {
        std::uint64_t first;  // from 0
        std::uint64_t count;
        std::uint64_t before;  // pages of the copy before this run
    };
    std::vector<Run> runs_;
    std::uint64_t documentPages_;
    std::uint64_t selected_ = 0;
    std::uint64_t copyLength_ = 0;  // one copy with its pad
    std::uint32_t copies_;
    bool clipped_ = false;
    std::uint64_t wholeSize_ = 0;
    std::uint64_t firstSheet_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace morvane

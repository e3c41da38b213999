#pragma once
// Documents that are split by their own page structure (PDF, PostScript) rather than at bytes:
// what their splitters are given, what they give back, and the order of each output's pages.
// Such a splitter reads the document on slot 1 at any position, so it must be a regular file, and
// writes each output whole, in order, through slots 2 and 3.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "split/output.hpp"
#include "split/page_selection.hpp"
#include "split/split_events.hpp"

namespace morvane {

class FileSlots;

// Whether the even pages are turned 180°, asked for each shape the document's pages may turn
// out to have: the splitter finds the shape (that of the first page) and takes the answer for it.
struct EvenTurn {
    bool portrait = false;   // pages as tall as wide, or taller
    bool landscape = false;  // pages wider than tall
    bool forShape(bool wide) const { return wide ? landscape : portrait; }
};

struct PageChoice {
    bool reverseEven = false;  // the even pages from the last to the first
    bool pad = false;          // an empty page after the even ones when the count is odd
    EvenTurn turnEven = {};
    // The pages taken, in their sequence; odd and even are counted within it.
    PageSelection selection = {};
    // Each front (each page of the odd output) gets its sheet's number, counted through the whole
    // sequence from 1, small in a margin.
    bool numberSheets = false;
};

// What a split took of the document: its own pages, and the sequence the selection made of them
// before its window of sheets.
struct PagesTaken {
    std::uint64_t documentPages = 0;
    std::uint64_t wholeSequence = 0;  // every copy with its pads
    bool clipped = false;             // a range of --pages went past the last page
};

struct WholeSplit {
    std::uint64_t pages = 0;
    bool padded = false;
    // What was wrong with a damaged document that could still be read, in the program's words.
    std::optional<std::string> repaired;
    bool landscape = false;   // the first page is wider than tall, as it is shown
    bool evenTurned = false;  // every page of the even output was turned 180°
    PagesTaken taken = {};
};

// A document that cannot be split as its format says: why, and what the user can do about it.
struct UnsplittableDocument {
    std::string why;
    std::string remedy;
    // What to do instead when the halves were to be printed, where a remedy that names the
    // output files means nothing; empty when the remedy holds there too.
    std::string remedyWhenPrinting = {};
};

// Throws UnsplittableDocument, a FileError for a file that fails, or ProgramEnd for a signal
// (checked between pages). events.blockDone is told how far the work has come, in bytes of the
// document.
using WholeSplitter = WholeSplit (*)(FileSlots& slots, SplitEvents& events,
                                     const PageChoice& choice);

// An index in a list of pages that stands for the empty page added by --pad.
inline constexpr std::size_t kBlankPage = SIZE_MAX;

// The pages of the document, numbered from 0, that an output holds, in the order it holds them,
// each worked out when asked for: a list would take eight bytes a page. `pages` is the
// document's; the choice's selection makes the sequence the outputs share.
class OutputPages {
public:
    OutputPages(Output output, std::size_t pages, const PageChoice& choice);
    std::size_t size() const { return size_; }
    // The i-th page the output holds, or kBlankPage: the pad of --pad or of a copy.
    std::size_t operator[](std::size_t i) const;
    // The sequence both outputs are dealt from.
    const PageSequence& sequence() const { return sequence_; }
    // The sheet, from 0 and through the whole sequence, that the i-th page lies on.
    std::uint64_t sheetOf(std::size_t i) const;

private:
    PageSequence sequence_;
    bool even_;
    bool reversed_;
    std::size_t size_;
    std::size_t pages_;  // the output's pages of the sequence, without the pad of --pad
};

// The same as a list.
std::vector<std::size_t> pagesOf(Output output, std::size_t pages, const PageChoice& choice);

// Text from a document, for a message: every byte that is not printable ASCII becomes '?', so
// that nothing a file holds can act on the terminal.
std::string printableText(std::string_view text);

}  // namespace morvane

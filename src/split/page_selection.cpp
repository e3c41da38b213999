/*
 * Turns the text of page ranges into a checked list, and that list with copies and a window of
 * sheets into a sequence that can be asked for its i-th page. The reader returns either ranges or
 * a complaint. The sequence keeps only runs of consecutive pages and computes each answer from
 * them, so its memory grows with the ranges and not with pages or copies.
 */
#include "split/page_selection.hpp"

#include <algorithm>
#include <charconv>

namespace morvane {

namespace {

// A page number: digits only, from 1.
bool readNumber(std::string_view text, std::uint64_t& number) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be consumed: in "1-2-3" the part after the first dash is "2-3", where
    // parsing stops at the second dash, so it is refused. A number too big for 64 bits fails
    // through the error code.
    return error == std::errc() && end == text.data() + text.size() && number > 0;
}

RangesRead refused(std::string complaint) { return {{}, std::move(complaint)}; }

}  // namespace

RangesRead readPageRanges(std::string_view text) {
    RangesRead read;
    if (text.empty()) return refused("no pages given");
    std::uint64_t after = 0;  // the last page taken so far
    // start may equal the size, so that the empty part after a trailing comma, as in "1,", is
    // still read and refused.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view part = text.substr(start, comma - start);
        PageRange range;
        const std::size_t dash = part.find('-');
        const std::string_view from = part.substr(0, dash);
        if (dash == std::string_view::npos) {
            if (!readNumber(from, range.first))
                return refused("'" + std::string(part) + "' is not a page or a range");
            range.last = range.first;
        } else {
            const std::string_view to = part.substr(dash + 1);
            if (from.empty()) {
                range.first = 1;
            } else if (!readNumber(from, range.first)) {
                return refused("'" + std::string(part) + "' is not a page or a range");
            }
            if (to.empty()) {
                range.last = kToTheEnd;
            } else if (!readNumber(to, range.last)) {
                return refused("'" + std::string(part) + "' is not a page or a range");
            }
            if (from.empty() && to.empty()) return refused("'-' is not a page or a range");
            if (range.last < range.first)
                return refused("'" + std::string(part) + "' goes backwards");
        }
        // after starts at 0 and then holds the previous range's last page, so "1-4,4" is refused:
        // 4 is not above 4.
        if (range.first <= after)
            return refused("'" + std::string(part) +
                           "' is not after the pages before it: give each page once, in order");
        if (!read.ranges.empty() && read.ranges.back().last == kToTheEnd)
            return refused("'" + std::string(part) + "' comes after a range to the end");
        after = range.last;
        read.ranges.push_back(range);
        start = comma + 1;
        if (comma == text.size()) break;
    }
    return read;
}

std::string pageRangesText(const std::vector<PageRange>& ranges) {
    std::string text;
    for (const PageRange& range : ranges) {
        if (!text.empty()) text += ',';
        text += std::to_string(range.first);
        // A single page is written without a dash; an open range keeps its dash with nothing after
        // it, as in "9-".
        if (range.last == range.first) continue;
        text += '-';
        if (range.last != kToTheEnd) text += std::to_string(range.last);
    }
    return text;
}

PageSelection PageSelection::sheets(std::uint64_t first, std::uint64_t end) const {
    PageSelection window = *this;
    window.firstSheet = first;
    window.endSheet = end;
    return window;
}

PageSequence::PageSequence(const PageSelection& selection, std::uint64_t documentPages)
    : documentPages_(documentPages), copies_(std::max<std::uint32_t>(selection.copies, 1)) {
    if (selection.ranges.empty()) {
        if (documentPages > 0) runs_.push_back({0, documentPages, 0});
    } else {
        for (const PageRange& range : selection.ranges) {
            if (range.last != kToTheEnd && range.last > documentPages) clipped_ = true;
            // A range wholly past the end adds no run, so each run holds at least one page and the
            // runs' before values strictly increase, as the search in operator[] needs.
            if (range.first > documentPages) continue;
            const std::uint64_t last = std::min(range.last, documentPages);
            runs_.push_back({range.first - 1, last - range.first + 1, selected_});
            selected_ += last - range.first + 1;
        }
    }
    if (selection.ranges.empty()) selected_ = documentPages;
    // Pages 1-3 in two copies: selected_ is 3, copyLength_ 4 with the pad, and wholeSize_ 4 * 1 +
    // 3 = 7, as the last copy has no pad.
    copyLength_ = selected_ + (copies_ > 1 && selected_ % 2 == 1 ? 1 : 0);
    wholeSize_ = selected_ == 0 ? 0 : copyLength_ * (copies_ - 1) + selected_;
    const std::uint64_t sheets = wholeSheets();
    firstSheet_ = std::min(selection.firstSheet, sheets);
    const std::uint64_t endSheet = std::clamp(selection.endSheet, firstSheet_, sheets);
    const std::uint64_t begin = 2 * firstSheet_;
    // Those 7 pages make 4 sheets. The window [1, 3) begins at page 2 and ends at min(6, 7), so
    // size_ is 4; a window reaching the last sheet stops at 7.
    size_ = std::min(2 * endSheet, wholeSize_) - std::min(begin, wholeSize_);
}

std::size_t PageSequence::operator[](std::uint64_t i) const {
    const std::uint64_t at = 2 * firstSheet_ + i;
    const std::uint64_t within = copyLength_ == 0 ? 0 : at % copyLength_;
    // Past the selected pages lies only the pad; an empty selection also ends here, before the
    // runs are searched.
    if (within >= selected_) return kNoPage;
    // The run that holds it: the last that begins at or before it.
    const auto run =
        std::upper_bound(runs_.begin(), runs_.end(), within,
                         [](std::uint64_t page, const Run& r) { return page < r.before; });
    // The first run has before 0, so upper_bound never returns begin() and the step back is valid.
    const Run& held = *(run - 1);
    return static_cast<std::size_t>(held.first + (within - held.before));
}

}  // namespace morvane

#pragma once
// Which page goes on which side of which sheet when a one-sided printer prints a document's two
// halves: the odd pages on the fronts, then the stack put back and the even pages on the backs,
// in the order the stacking feeds the sheets back in.

#include <cstdint>
#include <optional>

#include "cli/command_request.hpp"
#include "split/page_selection.hpp"

namespace morvane {

// A page of the document by its number from 1; 0 is the empty page added for a back.
inline constexpr std::uint64_t kEmptyPage = 0;

struct Sheet {
    std::uint64_t front = 0;
    // The page on its back, kEmptyPage for the empty one; none when it does not go through again.
    std::optional<std::uint64_t> back;
};

// Face down, the printed stack has page 1 at the bottom: turned over, page 1's sheet goes in
// first, so the even pages go as they are, and the last sheet of an odd count goes in last,
// taken out or (padded) fed through with an empty back. Face up, the stack has the last page on
// top and goes back as it lies: the even pages go last to first, and the last sheet of an odd
// count goes in first, so it is always padded. A document of one page leaves nothing for a
// second pass.
class SheetPlan {
public:
    SheetPlan(std::uint64_t pages, Stacking stacking, bool pad);

    // The plan's pages named by the document's numbers, as the halves were taken from it: the
    // i-th page of the plan is the sequence's i-th (see PrintedHalves).
    void nameByDocument(PageSequence sequence) { sequence_.emplace(std::move(sequence)); }
    // A page of the plan by the number the user knows it by: the document's. A front is never an
    // empty page.
    std::uint64_t shownPage(std::uint64_t page) const;

    std::uint64_t pages() const { return pages_; }
    Stacking stacking() const { return stacking_; }
    // Sheets in the order the odd job prints them.
    std::uint64_t sheets() const { return (pages_ + 1) / 2; }
    Sheet sheet(std::uint64_t index) const;

    // The jobs' pages in the order they are sent.
    std::uint64_t oddJobPages() const { return sheets(); }
    std::uint64_t oddJobPage(std::uint64_t index) const { return 2 * index + 1; }
    std::uint64_t evenJobPages() const { return backPages() + (padded() ? 1 : 0); }
    std::uint64_t evenJobPage(std::uint64_t index) const;

    // The document's pages on the backs, the empty one not counted.
    std::uint64_t backPages() const { return pages_ < 2 ? 0 : pages_ / 2; }
    // The even job ends (face down) or begins (face up) with the empty page.
    bool padded() const { return padded_; }
    // The sheet whose front is the last page of an odd count, which has no page for its back;
    // none when every sheet put back gets one.
    std::optional<std::uint64_t> leftoverPage() const;
    // The leftover sheet goes in first rather than last.
    bool leftoverFirst() const { return stacking_ == Stacking::FaceUp; }

private:
    std::uint64_t pages_;
    Stacking stacking_;
    bool padded_;
    std::optional<PageSequence> sequence_;
};

}  // namespace morvane

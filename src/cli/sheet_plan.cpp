/*
 * Works out by arithmetic, from a page count, the stacking and the padding, which page each side
 * of a sheet and each place in a job gets.
 */
#include "cli/sheet_plan.hpp"

namespace morvane {

SheetPlan::SheetPlan(std::uint64_t pages, Stacking stacking, bool pad)
    : pages_(pages),
      stacking_(stacking),
      padded_(pages > 1 && pages % 2 == 1 && (pad || stacking == Stacking::FaceUp)) {}

Sheet SheetPlan::sheet(std::uint64_t index) const {
    Sheet sheet{2 * index + 1, std::nullopt};
    if (pages_ < 2) return sheet;
    if (sheet.front + 1 <= pages_)
        sheet.back = sheet.front + 1;
    else if (padded_)
        sheet.back = kEmptyPage;
    return sheet;
}

// Five pages face up are padded: index 0 gives the empty page, 1 gives page 4 and 2 gives page 2.
// Padded face down, they go 2, 4, empty.
std::uint64_t SheetPlan::evenJobPage(std::uint64_t index) const {
    if (stacking_ == Stacking::FaceDown) return index < backPages() ? 2 * (index + 1) : kEmptyPage;
    if (padded_) {
        if (index == 0) return kEmptyPage;
        --index;
    }
    return 2 * (backPages() - index);
}

std::optional<std::uint64_t> SheetPlan::leftoverPage() const {
    if (pages_ < 2 || pages_ % 2 == 0) return std::nullopt;
    return pages_;
}

// The sequence's entries count from 0, hence the 1 added; a page past its end, or with kNoPage
// there, keeps the plan's number.
std::uint64_t SheetPlan::shownPage(std::uint64_t page) const {
    if (!sequence_ || page == kEmptyPage || page > sequence_->size()) return page;
    const std::size_t taken = (*sequence_)[page - 1];
    return taken == kNoPage ? page : taken + 1;
}

}  // namespace morvane

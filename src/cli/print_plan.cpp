/*
 * Builds the text that a dry run shows: what was taken, each sheet's front and back, the batches,
 * the jobs with their ticket, and the question or notice about the stack. planShown() puts the
 * parts together in that order and returns them as one string; it sends nothing. Page numbers pass
 * through RunPages, which turns a page of the halves into the document's page and a sheet of the
 * plan into a sheet of the run. Sheets are counted from 0 inside and shown from 1.
 */
#include "cli/print_plan.hpp"

#include <algorithm>
#include <utility>

#include "cli/command_messages.hpp"
#include "cli/print_flow.hpp"
#include "cli/print_texts.hpp"
#include "cli/quoted_names.hpp"
#include "cli/sheet_plan.hpp"
#include "split/document_formats.hpp"
#include "split/page_selection.hpp"

namespace morvane {

namespace {

// Where the halves' pages come from: the document's own pages as they are, or the pages and
// copies of a selection, its sheets numbered through the whole run.
class RunPages {
public:
    // Leaves sequence_ empty when there is nothing to map; pages and sheets then keep the plan's
    // own numbers and no copy is named.
    explicit RunPages(const PrintedHalves& halves) {
        if (halves.selection.everything()) return;
        PageSequence sequence(halves.selection, halves.taken.documentPages);
        // A split that did not say what it took is shown as it is.
        if (sequence.size() != halves.pages) return;
        // Each copy begins on a new sheet, so an odd page count rounds up: 5 selected pages make
        // (5 + 1) / 2 = 3 sheets a copy.
        const std::uint64_t selected = sequence.selectedPages();
        if (halves.selection.copies > 1) sheetsPerCopy_ = (selected + 1) / 2;
        firstSheet_ = sequence.firstSheet();
        // The move comes last, since the sizes and the first sheet above are read from the local
        // sequence.
        sequence_.emplace(std::move(sequence));
    }

    bool selected() const { return sequence_.has_value(); }
    // The document's page on the halves' page, kEmptyPage for an empty side.
    std::uint64_t documentPage(std::uint64_t page) const {
        if (!sequence_ || page == kEmptyPage) return page;
        // The halves number their pages from 1 and the sequence from 0, in its index and in its
        // value alike: page 1 reads entry 0, and an entry of 6 is the document's page 7. An entry
        // of kNoPage is a side that no page of the document fills.
        const std::size_t taken = (*sequence_)[page - 1];
        return taken == kNoPage ? kEmptyPage : taken + 1;
    }
    // The plan's sheet through the whole run, from 0.
    std::uint64_t runSheet(std::uint64_t index) const { return firstSheet_ + index; }
    // The copy a sheet of the run belongs to, from 1; 0 when there is one copy.
    std::uint64_t copyOf(std::uint64_t runSheet) const {
        // With 3 sheets a copy, run sheets 0 to 2 give copy 1 and sheet 3 gives 3 / 3 + 1 = 2. It
        // takes the run's sheet, not the plan's, so a window that starts midway still names the
        // right copy.
        return sheetsPerCopy_ == 0 ? 0 : runSheet / sheetsPerCopy_ + 1;
    }

private:
    std::optional<PageSequence> sequence_;
    std::uint64_t firstSheet_ = 0;
    std::uint64_t sheetsPerCopy_ = 0;
};

std::string pageShown(std::uint64_t page) {
    return page == kEmptyPage ? "an empty page" : "page " + std::to_string(page);
}

std::string sheetLine(const SheetPlan& plan, const RunPages& run, std::uint64_t index) {
    const Sheet sheet = plan.sheet(index);
    const std::uint64_t runSheet = run.runSheet(index);
    std::string text = "  sheet " + std::to_string(runSheet + 1);
    if (const std::uint64_t copy = run.copyOf(runSheet); copy != 0)
        text += " (copy " + std::to_string(copy) + ")";
    // A back that is absent is never printed, while one equal to kEmptyPage is a side that goes
    // through the printer blank; the two read differently here.
    text += ": front " + pageShown(run.documentPage(sheet.front)) + ", back " +
            (sheet.back ? pageShown(run.documentPage(*sheet.back)) : "not printed");
    // Compared in the halves' numbering, before any mapping: with copies, the same document page
    // can be the front of several sheets.
    if (plan.leftoverPage() == sheet.front)
        text += plan.padded() ? std::string(" (left over: it goes through ") +
                                    (plan.leftoverFirst() ? "first" : "last") + ")"
                              : " (left over: taken out before the backs)";
    return text + "\n";
}

// A job's pages in the order they go; the empty ones are the --pad page and the backs that end
// a copy.
std::string jobLine(const std::string& title, std::uint64_t count, const auto& pageAt) {
    // pageAt gives the document's page for each place in the job, from 0 to count - 1. Empty pages
    // keep their place in the list but are left out of the page count: 3 places with one empty are
    // told as 2 pages and an empty one.
    std::string pages;
    std::uint64_t empty = 0;
    for (std::uint64_t at = 0; at < count; ++at) {
        const std::uint64_t page = pageAt(at);
        if (page == kEmptyPage) ++empty;
        pages += " " + (page == kEmptyPage ? std::string("empty") : std::to_string(page));
    }
    const std::string empties = empty == 0   ? ""
                                : empty == 1 ? " and an empty one"
                                             : " and " + std::to_string(empty) + " empty ones";
    return "  " + quotedName(title) + ": " + pageCount(count - empty) + empties + ":" + pages +
           "\n";
}

// What a selection takes of the document, as the plan's second line.
std::string takenLine(const PrintedHalves& halves) {
    const PageSelection& selection = halves.selection;
    const PageSequence sequence(selection, halves.taken.documentPages);
    std::string text = "Taken: ";
    if (selection.ranges.empty())
        text += "every page";
    else
        text += "pages " + pageRangesText(selection.ranges) + " of the document's " +
                std::to_string(halves.taken.documentPages) +
                (sequence.clipped() ? ", cut at its last page" : "");
    if (selection.copies > 1)
        text += ", " + std::to_string(selection.copies) + " copies, each begun on a new sheet";
    const std::uint64_t first = sequence.firstSheet();
    // One past the last sheet, with a last odd page taking a sheet to itself: from first 2, 5
    // entries end at 2 + 3 = 5, shown as sheets 3 to 5. The words appear only when the window is
    // not the whole run.
    const std::uint64_t end = first + (sequence.size() + 1) / 2;
    if (first != 0 || end != sequence.wholeSheets())
        text += "; sheets " + std::to_string(first + 1) + " to " + std::to_string(end) +
                " of the run's " + std::to_string(sequence.wholeSheets());
    return text + "\n";
}

// Which of the plan's sheets each batch prints: batches of batchSheets counted from the run's
// first sheet.
std::string batchLines(const SheetPlan& plan, const RunPages& run, std::uint64_t batchSheets) {
    std::string text = "Batches of at most " + std::to_string(batchSheets) +
                       (batchSheets == 1 ? " sheet" : " sheets") +
                       ", each its fronts, a question, then its backs:\n";
    const std::uint64_t first = run.runSheet(0);
    const std::uint64_t end = run.runSheet(plan.sheets());
    for (std::uint64_t from = first; from < end;) {
        // Batches keep their run numbers even when the window starts inside one. With batchSheets
        // 5 and sheets 3 up to 12, the lines are batch 1 with sheets 4-5, batch 2 with 6-10 and
        // batch 3 with 11-12. batchSheets must not be 0 here; planShown() sees to that.
        const std::uint64_t batch = from / batchSheets;
        const std::uint64_t to = std::min(end, (batch + 1) * batchSheets);
        text += "  batch " + std::to_string(batch + 1) + ": " +
                (to - from == 1 ? "sheet " + std::to_string(from + 1)
                                : "sheets " + std::to_string(from + 1) + "-" + std::to_string(to)) +
                "\n";
        from = to;
    }
    return text;
}

}  // namespace

std::string planShown(const PrintedHalves& halves, const SheetPlan& plan,
                      const std::string& destination, std::optional<PrintHalf> only,
                      const JobTicket& ticket, const StackingChoice& stacking,
                      std::uint64_t batchSheets) {
    const RunPages run(halves);
    std::string text = halves.document + ": ";
    if (const std::string_view shown = formatShown(halves.format); !shown.empty())
        text.append(shown) += ", ";
    text += pageCount(halves.pages) + " on " + std::to_string(plan.sheets()) +
            (plan.sheets() == 1 ? " sheet" : " sheets") + " for " + quotedName(destination) +
            "; a dry run, nothing is sent\n";
    if (run.selected()) text += takenLine(halves);
    text += print_texts::stackingShown(stacking, destination);
    text += "Sheets, in the order the odd pages print them:\n";
    for (std::uint64_t at = 0; at < plan.sheets(); ++at) text += sheetLine(plan, run, at);
    if (batchSheets != 0 && plan.sheets() != 0) text += batchLines(plan, run, batchSheets);
    // With no half asked for, only equals neither value and both jobs are shown. The backs also
    // need at least one page in the even job.
    const bool fronts = only != PrintHalf::Even;
    const bool backs = only != PrintHalf::Odd && plan.evenJobPages() > 0;
    text += "Jobs:\n";
    if (fronts)
        text += jobLine(halves.title + " (" + std::string(print_texts::kOddPages) + ")",
                        plan.oddJobPages(),
                        [&](std::uint64_t at) { return run.documentPage(plan.oddJobPage(at)); });
    if (backs)
        text += jobLine(halves.title + " (" + std::string(print_texts::kEvenPages) + ")",
                        plan.evenJobPages(),
                        [&](std::uint64_t at) { return run.documentPage(plan.evenJobPage(at)); });
    if (backs && halves.evenTurned)
        text += "  its pages turned upside down, so that the backs come out the right way up\n";
    // Having no even pages is told first, whichever half was asked for; the other line is for
    // backs that exist but were left out by choice.
    if (plan.evenJobPages() == 0)
        text += "  none for the backs: no even pages\n";
    else if (!backs)
        text += "  none for the backs: the odd pages alone\n";
    // Skipped when neither job goes, as when the even half alone is asked for and has no pages.
    if (fronts || backs) {
        text += std::string(fronts && backs ? "  each" : "  sent") + " as " +
                quotedName(ticket.type) + " with";
        for (const std::string& attribute : ticket.attributes) text += " " + quotedName(attribute);
        if (ticket.attributes.empty()) text += " no attributes";
        text += "\n";
    }
    const std::string byHand =
        halves.backsTurnedByHand ? print_texts::feedTheOtherEdge() : std::string();
    // The question belongs between two jobs, so it needs both. Backs alone get a notice beforehand
    // instead, and fronts alone get neither. byHand is empty unless the stack has to go in the
    // other way round.
    if (fronts && backs)
        text += "Asked between them:" + byHand +
                print_texts::turnTheStack(std::nullopt, plan, stacking.words) + "\n";
    else if (backs)
        text += "Told before the even pages:" + byHand +
                print_texts::beforeTheBacks(plan, stacking.words);
    return text;
}

}  // namespace morvane

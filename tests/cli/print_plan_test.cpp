// The dry run's plan of a selection: its sheets numbered through the whole run with the
// document's own page numbers and their copy, the jobs in the document's numbers, what was
// taken, and the batches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/print_flow.hpp"
#include "cli/print_plan.hpp"
#include "cli/sheet_plan.hpp"
#include "split/page_selection.hpp"

namespace morvane {
namespace {

// The halves a split of the document's pages by the selection makes.
PrintedHalves halvesOf(const PageSelection& selection, std::uint64_t documentPages) {
    PrintedHalves halves;
    halves.document = "doc";
    halves.title = "doc";
    halves.selection = selection;
    halves.taken.documentPages = documentPages;
    // The three figures below come from this one sequence, so they agree with the selection stored
    // above. Setting one by hand could give a plan whose sheet count doesn't fit its pages.
    const PageSequence sequence(selection, documentPages);
    halves.taken.wholeSequence = sequence.wholeSize();
    halves.taken.clipped = sequence.clipped();
    // Counts only what the window leaves, padding included: pages 2-6 twice make 11, but sheets 4
    // to 5 of that run hold 4.
    halves.pages = sequence.size();
    return halves;
}

std::string planOf(const PrintedHalves& halves, Stacking stacking, std::uint64_t batchSheets) {
    // The plan and the StackingChoice below get the same stacking; if they differed, the sheets
    // could be worked out for one way of stacking and described for the other.
    const SheetPlan plan(halves.pages, stacking, false);
    return planShown(halves, plan, "q", std::nullopt, {"application/pdf", {}},
                     StackingChoice{stacking, StackingSource::Option, false, {}}, batchSheets);
}

// One row of the table: a selection of a document's pages, how the run is stacked and batched, and
// what the shown plan must and must not say.
struct PlanCase {
    const char* title;
    PageSelection selection;
    std::uint64_t documentPages;
    Stacking stacking;
    // 0 means no batches, and the plan then has no such section.
    std::uint64_t batchSheets;
    std::vector<std::string> inOrder;  // each after the one before
    std::vector<std::string> absent;
};

TEST(PrintPlan, ASelectionShowsTheDocumentsPagesOnTheRunsSheets) {
    // Five pages need three sheets a copy. The first copy gets an empty sixth page so that the
    // second begins on sheet 4; the last copy isn't padded, hence 5 + 1 + 5 = 11 pages on 6
    // sheets. The window's first sheet counts from 0 and its end is exclusive, so 3 and 5 mean
    // sheets 4 to 5.
    const PageSelection twoCopies{{{2, 6}}, 2, 0, kToTheEnd};
    // Batches are cut by the run's sheet numbers, not by copy or window. Three copies of 3 pages
    // take 2 sheets each, so batches of 3 split copy 2 between sheets 3 and 4. With batches of 2,
    // a window that begins at sheet 3 begins with batch 2.
    const PlanCase cases[] = {
        {"two copies of an odd count: the first padded to a whole sheet",
         twoCopies,
         9,
         Stacking::FaceDown,
         0,
         {"doc: 11 pages on 6 sheets for q; a dry run, nothing is sent\n"
          "Taken: pages 2-6 of the document's 9, 2 copies, each begun on a new sheet\n",
          "  sheet 1 (copy 1): front page 2, back page 3\n",
          "  sheet 3 (copy 1): front page 6, back an empty page\n"
          "  sheet 4 (copy 2): front page 2, back page 3\n",
          "  sheet 6 (copy 2): front page 6, back not printed (left over: taken out before the "
          "backs)\n",
          "  'doc (odd pages)': 6 pages: 2 4 6 2 4 6\n",
          "  'doc (even pages)': 4 pages and an empty one: 3 5 empty 3 5\n"},
         {"Batches"}},
        {"face up, the backs last to first after the empty one",
         twoCopies,
         9,
         Stacking::FaceUp,
         0,
         {"  sheet 6 (copy 2): front page 6, back an empty page (left over: it goes through "
          "first)\n",
          "  'doc (even pages)': 4 pages and 2 empty ones: empty 5 3 empty 5 3\n"},
         {}},
        {"a window of the run: its sheets keep their numbers in the run",
         PageSelection{{{2, 6}}, 2, 3, 5},
         9,
         Stacking::FaceDown,
         0,
         {"Taken: pages 2-6 of the document's 9, 2 copies, each begun on a new sheet; sheets 4 "
          "to 5 of the run's 6\n",
          "  sheet 4 (copy 2): front page 2, back page 3\n",
          "  sheet 5 (copy 2): front page 4, back page 5\n", "  'doc (odd pages)': 2 pages: 2 4\n"},
         {"sheet 1 ", "sheet 6 "}},
        {"a range past the last page, one copy: no copy named",
         PageSelection{{{1, 1}, {8, 20}}, 1, 0, kToTheEnd},
         9,
         Stacking::FaceDown,
         0,
         {"Taken: pages 1,8-20 of the document's 9, cut at its last page\n",
          "  sheet 1: front page 1, back page 8\n", "  sheet 2: front page 9, back not printed"},
         {"copy"}},
        {"batches counted through the run",
         PageSelection{{}, 3, 0, kToTheEnd},
         3,
         Stacking::FaceDown,
         3,
         {"Taken: every page, 3 copies, each begun on a new sheet\n",
          "  sheet 6 (copy 3): front page 3, back not printed",
          "Batches of at most 3 sheets, each its fronts, a question, then its backs:\n"
          "  batch 1: sheets 1-3\n  batch 2: sheets 4-6\nJobs:\n"},
         {}},
        {"a window that begins within a batch",
         PageSelection{{}, 3, 2, kToTheEnd},
         3,
         Stacking::FaceDown,
         2,
         {"  batch 2: sheets 3-4\n  batch 3: sheets 5-6\nJobs:\n"},
         {"batch 1"}},
        {"the last batch of one sheet",
         PageSelection{{}, 1, 0, kToTheEnd},
         9,
         Stacking::FaceDown,
         2,
         {"  batch 1: sheets 1-2\n  batch 2: sheets 3-4\n  batch 3: sheet 5\n"},
         {"Taken"}},
    };
    for (const PlanCase& c : cases) {
        const std::string plan =
            planOf(halvesOf(c.selection, c.documentPages), c.stacking, c.batchSheets);
        std::size_t at = 0;
        for (const std::string& words : c.inOrder) {
            // The search resumes where the last match starts, not where it ends, so an entry may
            // begin at the same place as the one before but never earlier.
            at = plan.find(words, at);
            // Must stop the test here: a failed find leaves npos in the position, and each later
            // search would start from it and fail too.
            ASSERT_NE(at, std::string::npos) << c.title << ": " << words << " in:\n" << plan;
        }
        // Searched from the plan's start, whatever the position reached above.
        for (const std::string& words : c.absent)
            EXPECT_EQ(plan.find(words), std::string::npos) << c.title << ":\n" << plan;
    }
}

// Without a selection or batches the plan is the one a plain run has always shown.
TEST(PrintPlan, EveryPageOnceIsShownAsTheDocumentIs) {
    // A default selection takes every page once, so 3 pages fill two sheets and the second has no
    // back.
    const PrintedHalves halves = halvesOf(PageSelection{}, 3);
    const std::string plan = planOf(halves, Stacking::FaceDown, 0);
    // One unbroken string, so a section between the sheets and the jobs, where the batches would
    // stand, fails the match.
    const std::string sheets =
        "Sheets, in the order the odd pages print them:\n"
        "  sheet 1: front page 1, back page 2\n"
        "  sheet 2: front page 3, back not printed (left over: taken out before the backs)\n"
        "Jobs:\n"
        "  'doc (odd pages)': 2 pages: 1 3\n"
        "  'doc (even pages)': 1 page: 2\n";
    EXPECT_NE(plan.find(sheets), std::string::npos) << plan;
    // The line appears for chosen pages or several copies; this run has neither.
    EXPECT_EQ(plan.find("Taken"), std::string::npos) << plan;
}

}  // namespace
}  // namespace morvane

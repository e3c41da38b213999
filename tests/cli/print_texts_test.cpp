// Lines of --print: a waiting job's line with what the printer says, and the batch suggested for
// a run larger than the tray.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/print_texts.hpp"
#include "cli/sheet_plan.hpp"

namespace morvane {
namespace {

struct WaitingCase {
    DestinationState printer;
    const char* line;
};

TEST(PrintTexts, TheWaitingLineSaysThePrintersReasonsAndItsMessage) {
    DestinationState jammed;
    jammed.reasons = "media-jam-error";
    jammed.message = "Paper jam in tray 2";
    DestinationState paused;
    paused.paused = true;
    paused.reasons = "paused, door-open-warning";
    DestinationState silent;
    silent.reasons = "none";
    DestinationState unknown;
    unknown.reasons = "x-vendor\x07";
    const WaitingCase cases[] = {
        {jammed,
         "morvane: job 7 (odd pages): stopped; the paper is jammed; the printer says: Paper jam "
         "in tray 2\n"},
        {paused,
         "morvane: job 7 (odd pages): stopped; the printer is paused; a door of the printer is "
         "open\n"},
        {silent, "morvane: job 7 (odd pages): stopped\n"},
        {unknown, "morvane: job 7 (odd pages): stopped; x-vendor?\n"},
    };
    for (const WaitingCase& c : cases)
        EXPECT_EQ(
            print_texts::waiting(7, print_texts::kOddPages, {JobState::Stopped, ""}, c.printer),
            c.line);
}

// Cut to the terminal's width, as the question around it is.
TEST(PrintTexts, TheBatchSuggestionNamesTheRunTheTrayAndTheOptionThatFits) {
    EXPECT_EQ(print_texts::batchSuggestion(300, 250),
              "\nThis run has 300 sheets and the printer's tray holds 250: --batch=250 prints\n"
              "it in batches that fit.");
}

// A batch of a longer run, or a run of chosen pages, names the pages as the document numbers
// them: the stack of sheets 4 to 6 of a 20-page document has page 7 at its start, not page 1.
TEST(PrintTexts, TheQuestionNamesThePagesByTheDocumentsNumbers) {
    struct Case {
        const char* name;
        const char* pages;
        std::uint64_t firstSheet, endSheet;
        Stacking stacking;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"a batch face down", "", 3, 6, Stacking::FaceDown, {"so that page 7 is on top"}},
        {"a batch face up", "", 3, 6, Stacking::FaceUp, {"page 11 on top"}},
        {"chosen pages", "5-9", 0, kToTheEnd, Stacking::FaceDown,
         {"so that page 5 is on top", "Page 9's sheet"}},
    };
    for (const Case& c : cases) {
        PageSelection selection;
        selection.ranges = readPageRanges(c.pages).ranges;
        selection.firstSheet = c.firstSheet;
        selection.endSheet = c.endSheet;
        const PageSequence sequence(selection, 20);
        SheetPlan plan(sequence.size(), c.stacking, c.stacking == Stacking::FaceUp);
        plan.nameByDocument(sequence);
        const std::string question = print_texts::turnTheStack(4, plan, StackWords{});
        for (const std::string& words : c.said)
            EXPECT_NE(question.find(words), std::string::npos) << c.name << ":\n" << question;
        EXPECT_EQ(question.find("page 1 "), std::string::npos) << c.name << ":\n" << question;
    }
}

}  // namespace
}  // namespace morvane

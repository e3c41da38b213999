// Lines of --print: a waiting job's line with what the printer says, and the batch suggested for
// a run larger than the tray.

#include <gtest/gtest.h>

#include <string>

#include "cli/print_texts.hpp"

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

}  // namespace
}  // namespace morvane

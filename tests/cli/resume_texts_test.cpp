// The lines of --resume --list: how far each run got, in sheets numbered from 1 as the user
// counts them, and names that cannot reach the terminal as anything but text.

#include "cli/resume_texts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

// Each row pairs a progress with its exact wording, covering the changes between one sheet and
// several and between done sheets and waiting fronts.
TEST(ResumeTexts, SayHowFarARunGotInSheetsFromOne) {
    struct Case {
        RunProgress progress;
        std::string said;
    };
    // The first number counts finished sheets, the second the sheets whose fronts are printed, so
    // {6, 9} leaves 7-9 waiting for their backs, and equal numbers leave none. The third, where
    // given, is the total named after "of".
    const Case cases[] = {
        {{0, 0}, "nothing printed yet"},
        {{0, 1}, "the front of sheet 1 printed"},
        {{0, 3}, "fronts of 1-3 printed"},
        {{1, 1}, "sheet 1 done"},
        {{6, 6}, "sheets 1-6 done"},
        {{6, 7}, "sheets 1-6 done, the front of sheet 7 printed"},
        {{6, 9}, "sheets 1-6 done, fronts of 7-9 printed"},
        {{6, 9, 20}, "sheets 1-6 of 20 done, fronts of 7-9 printed"},
        {{1, 2}, "sheet 1 done, the front of sheet 2 printed"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(resume_texts::howFar(each.progress), each.said)
            << each.progress.sheetsDone << " " << each.progress.frontsUntil;
}

TEST(ResumeTexts, ListEachRunOnALineWithItsNamesQuoted) {
    RunState state;
    state.document = "/home/ann/report.pdf";
    state.destination = "office";
    state.progress = {6, 9};
    EXPECT_EQ(resume_texts::listed(state),
              "/home/ann/report.pdf to office: sheets 1-6 done, fronts of 7-9 printed\n");

    // A newline could fake a second entry and an escape byte could drive the terminal.
    state.document = "/tmp/a\nb \x1b[2J.pdf";
    state.destination = "my office";
    const std::string line = resume_texts::listed(state);
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // find gives the first newline, so its being the last character proves there is no other.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    // The space brings the quotes; plain "office" above has none.
    EXPECT_NE(line.find("'my office'"), std::string::npos) << line;

    const std::string damaged =
        resume_texts::listedDamaged("/state/x.run", {3, "unknown name 'colour'"});
    EXPECT_EQ(damaged, "/state/x.run: damaged, never taken up: line 3: unknown name 'colour'\n");
}

}  // namespace
}  // namespace morvane

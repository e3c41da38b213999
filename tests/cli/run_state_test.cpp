// A stopped run's record as text: everything a run is asked with comes back as it was, whatever
// bytes its path and options hold, and a text the program would not have written is damaged as
// a whole, with the line that shows it.

#include "cli/run_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

namespace morvane {
namespace {

RunState everythingGiven() {
    RunState state;
    state.document = "/home/ann/reports/q3 final.pdf";
    state.identity = {2049, 918273, 123456, 1'700'000'000'123'456'789};
    state.destination = "office";
    state.format = DocumentFormat::Pdf;
    state.stacking = Stacking::FaceUp;
    state.rotateBacks = true;
    state.binding = Binding::Short;
    state.pages = "1-4,7,9-";
    state.copies = 3;
    state.batchSheets = 25;
    state.numberSheets = true;
    state.raw = true;
    state.pad = true;
    state.quiet = true;
    state.jobOptions = {"media=A4", "print-quality=5"};
    state.progress = {6, 9, 20};
    return state;
}

RunState readBack(const std::string& text) {
    auto read = readRunState(text);
    if (const auto* complaint = std::get_if<RunStateComplaint>(&read))
        ADD_FAILURE() << "line " << complaint->line << ": " << complaint->complaint << "\n" << text;
    return std::get_if<RunState>(&read) != nullptr ? std::get<RunState>(read) : RunState{};
}

TEST(RunStateText, BringsBackEverythingTheRunWasAskedWith) {
    const RunState plain = [] {
        RunState state;
        state.document = "/tmp/doc.prn";
        state.destination = "raw";
        return state;
    }();
    for (const RunState& state : {everythingGiven(), plain}) {
        const std::string text = runStateText(state);
        EXPECT_TRUE(text.starts_with("# ")) << text;
        EXPECT_EQ(readBack(text), state) << text;
    }
    // A plain run's text says only what differs from a plain --print, besides what it must.
    EXPECT_EQ(runStateText(plain).find("option"), std::string::npos);
    EXPECT_EQ(runStateText(plain).find("pages"), std::string::npos);
}

// Paths and options may hold any byte but NUL: blanks at the ends, backslashes, newlines, "=",
// "#", bytes that are not UTF-8. Each must come back the same, and none may start a line of
// its own.
TEST(RunStateText, KeepsAnyBytesOfAPathOrAnOption) {
    const std::string awkward[] = {
        "/a b/ leading and trailing ",
        "/back\\slash\\\\x41",
        "/new\nline = 1\nsheets-done = 99",
        "/tab\there\r\x1b[2J\x7f",
        "/# not a comment = really",
        "/\xff\xfe not utf-8",
        "/\t",
    };
    for (const std::string& bytes : awkward) {
        RunState state = everythingGiven();
        state.document = bytes;
        state.destination = bytes.substr(1);
        state.jobOptions = {"name=" + bytes, " x=y "};
        const std::string text = runStateText(state);
        EXPECT_EQ(readBack(text), state) << text;
        EXPECT_EQ(text.find("\nsheets-done = 99"), std::string::npos) << text;
        for (const char c : text)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    }
}

TEST(RunStateText, ThatIsDamagedSaysWhereAndIsNoRun) {
    const std::string good = runStateText(everythingGiven());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The line at fault is the one that holds `at`; none, for a text wrong as a whole.
    struct Case {
        std::string name;
        std::string text;
        std::string at;
    };
    const Case cases[] = {
        {"cut before its progress", good.substr(0, good.find("sheets-done")), ""},
        {"an empty file", "", ""},
        {"an unknown name", replaced("copies = 3", "colour = 3"), "colour"},
        {"a line of neither kind", replaced("raw = yes", "raw yes"), "raw yes"},
        {"a name given twice", good + "copies = 2\n", "copies = 2"},
        {"a number with a sign", replaced("sheets-done = 6", "sheets-done = +6"), "+6"},
        {"a number too large", replaced("inode = 918273", "inode = 18446744073709551616"), "inode"},
        {"a number with a blank", replaced("size = 123456", "size = 123 456"), "123 456"},
        {"a number with a leading zero", replaced("batch = 25", "batch = 025"), "025"},
        {"an unknown stacking", replaced("face-up", "sideways"), "sideways"},
        {"no copies", replaced("copies = 3", "copies = 0"), "copies"},
        {"pages that are no ranges", replaced("1-4,7,9-", "4-1"), "4-1"},
        {"a relative document", replaced("/home/ann", "home/ann"), "home/ann"},
        {"an escape of another kind", replaced("q3 final", "q3\\tfinal"), "q3"},
        {"an escape cut short", replaced("q3 final", "q3\\x4"), "q3"},
        {"an empty destination", replaced("destination = office", "destination ="), "destination"},
        {"fronts before the sheets done", replaced("fronts-until = 9", "fronts-until = 5"), ""},
    };
    for (const Case& each : cases) {
        const auto read = readRunState(each.text);
        const auto* complaint = std::get_if<RunStateComplaint>(&read);
        ASSERT_NE(complaint, nullptr) << each.name;
        const auto at = each.text.find(each.at);
        const int line =
            each.at.empty()
                ? 0
                : 1 + static_cast<int>(std::count(each.text.begin(), each.text.begin() + at, '\n'));
        EXPECT_EQ(complaint->line, line) << each.name << ": " << complaint->complaint;
        EXPECT_FALSE(complaint->complaint.empty()) << each.name;
    }
}

TEST(RunStateText, ReadsTheLinesAPersonMightLeave) {
    const std::string text = "\n  # a note\n" + runStateText(everythingGiven()) + "\n\t\n";
    EXPECT_EQ(readBack(text), everythingGiven());
}

// The run taken up is the run that was asked for, its stacking now given so that what is learnt
// of the printer meanwhile does not turn its backs another way.
TEST(RunStateRequest, IsTheRequestThatMadeIt) {
    SplitRequest asked;
    asked.document = "report.pdf";
    asked.format = DocumentFormat::PostScript;
    asked.stacking = Stacking::FaceUp;
    asked.rotateBacks = true;
    asked.binding = Binding::Long;
    asked.pagesText = "2-5,8";
    asked.selection.ranges = {{2, 5}, {8, 8}};
    asked.selection.copies = 2;
    asked.batchSheets = 4;
    asked.numberSheets = true;
    asked.pad = true;
    asked.quiet = true;
    asked.jobOptions = {"media=A4"};
    const RunState state = runStateOf(asked, "/home/ann/report.pdf", {1, 2, 3, 4}, "office");
    EXPECT_EQ(state.progress.sheetsDone, 0u);
    EXPECT_EQ(state.progress.frontsUntil, 0u);

    const SplitRequest again = requestOf(readBack(runStateText(state)));
    EXPECT_EQ(again.document, "/home/ann/report.pdf");
    EXPECT_EQ(again.destination, "office");
    EXPECT_EQ(again.format, asked.format);
    EXPECT_EQ(again.stacking, Stacking::FaceUp);
    EXPECT_TRUE(again.stackingGiven);
    EXPECT_TRUE(again.rotateBacks);
    EXPECT_EQ(again.binding, asked.binding);
    EXPECT_EQ(again.pagesText, asked.pagesText);
    EXPECT_EQ(again.selection.ranges, asked.selection.ranges);
    EXPECT_EQ(again.selection.copies, 2u);
    EXPECT_FALSE(again.selection.everything());
    EXPECT_EQ(again.selection.firstSheet, 0u);
    EXPECT_EQ(again.batchSheets, 4u);
    EXPECT_TRUE(again.numberSheets);
    EXPECT_TRUE(again.pad);
    EXPECT_TRUE(again.quiet);
    EXPECT_EQ(again.jobOptions, asked.jobOptions);
    EXPECT_FALSE(again.dryRun);
    EXPECT_FALSE(again.only);
}

}  // namespace
}  // namespace morvane

// What the test sheet's answers teach: for every way a printer can print the sheet put back in
// its tray, and every way the user can have put it back, the profile that gets the backs on the
// back and the right way up; and the words each profile is shown in.

#include "cli/sheet_answers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

// A printer as the paper sees it: which side of a sheet in its tray it prints, and whether the
// top of what it prints is at the edge that goes in first.
struct Printer {
    TrayFace printsUnder;  // PrintedSideDown: it prints the side facing down in the tray
    bool topGoesInFirst;
};

// How a sheet of fronts put back one way comes out of the second pass.
struct SecondPass {
    bool onTheBack;
    bool sameTop;
};

// A sheet lying printed side up in the tray has its printed side up; the printer prints the side
// facing up or the side facing down.
SecondPass passThrough(const Printer& printer, TrayFace put, LeadingEdge first) {
    const bool printedSideFacesUp = put == TrayFace::PrintedSideUp;
    const bool printerPrintsUp = printer.printsUnder == TrayFace::PrintedSideUp;
    return {printedSideFacesUp != printerPrintsUp,
            (first == LeadingEdge::Top) == printer.topGoesInFirst};
}

TEST(SheetAnswers, ThePutBackLearntGetsTheBacksOnTheBackTheRightWayUpOnEveryPrinter) {
    for (const TrayFace printsUnder : {TrayFace::PrintedSideUp, TrayFace::PrintedSideDown})
        for (const bool topFirst : {true, false})
            for (const TrayFace put : {TrayFace::PrintedSideUp, TrayFace::PrintedSideDown})
                for (const LeadingEdge first : {LeadingEdge::Top, LeadingEdge::Bottom})
                    for (const Stacking cameOut : {Stacking::FaceUp, Stacking::FaceDown}) {
                        const Printer printer{printsUnder, topFirst};
                        const SecondPass seen = passThrough(printer, put, first);
                        const SheetAnswers answers{put, first, seen.onTheBack, seen.sameTop,
                                                   cameOut};
                        const PrinterProfile learnt = profileFrom(answers, "office");
                        SCOPED_TRACE(profileWords(learnt));
                        ASSERT_TRUE(learnt.trayFace && learnt.leadingEdge);
                        const SecondPass backs =
                            passThrough(printer, *learnt.trayFace, *learnt.leadingEdge);
                        EXPECT_TRUE(backs.onTheBack);
                        EXPECT_TRUE(backs.sameTop);
                        EXPECT_EQ(learnt.stacking, cameOut);
                        EXPECT_FALSE(learnt.rotateBacks);
                        EXPECT_EQ(learnt.destination, "office");
                        EXPECT_EQ(learnt.uuid, "");
                    }
}

struct AnswersCase {
    SheetAnswers answers;
    const char* words;
};

constexpr TrayFace kUp = TrayFace::PrintedSideUp;
constexpr TrayFace kDown = TrayFace::PrintedSideDown;
constexpr LeadingEdge kTop = LeadingEdge::Top;
constexpr LeadingEdge kBottom = LeadingEdge::Bottom;
constexpr Stacking kFaceUp = Stacking::FaceUp;
constexpr Stacking kFaceDown = Stacking::FaceDown;

// Every answer to the questions about the put-back and what it gave; stacking alternates.
const AnswersCase kAnswers[] = {
    {{kUp, kTop, true, true, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side up, the top edge "
     "going in first"},
    {{kUp, kTop, true, false, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side up, the bottom edge "
     "going in first"},
    {{kUp, kTop, false, true, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side down, the top edge "
     "going in first"},
    {{kUp, kTop, false, false, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side down, the bottom "
     "edge going in first"},
    {{kUp, kBottom, true, true, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side up, the bottom "
     "edge going in first"},
    {{kUp, kBottom, true, false, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side up, the top edge "
     "going in first"},
    {{kUp, kBottom, false, true, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side down, the bottom "
     "edge going in first"},
    {{kUp, kBottom, false, false, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side down, the top edge "
     "going in first"},
    {{kDown, kTop, true, true, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side down, the top edge "
     "going in first"},
    {{kDown, kTop, true, false, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side down, the bottom "
     "edge going in first"},
    {{kDown, kTop, false, true, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side up, the top edge "
     "going in first"},
    {{kDown, kTop, false, false, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side up, the bottom "
     "edge going in first"},
    {{kDown, kBottom, true, true, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side down, the bottom "
     "edge going in first"},
    {{kDown, kBottom, true, false, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side down, the top edge "
     "going in first"},
    {{kDown, kBottom, false, true, kFaceUp},
     "office stacks face up; for the backs put the stack back printed side up, the bottom edge "
     "going in first"},
    {{kDown, kBottom, false, false, kFaceDown},
     "office stacks face down; for the backs put the stack back printed side up, the top edge "
     "going in first"},
};

TEST(SheetAnswers, EachSetOfAnswersIsShownInTheWordsOfWhatItTeaches) {
    for (const AnswersCase& row : kAnswers) {
        EXPECT_EQ(profileWords(profileFrom(row.answers, "office")), row.words);
        // The stacking is the other answer's alone.
        SheetAnswers flipped = row.answers;
        flipped.cameOut = flipped.cameOut == kFaceUp ? kFaceDown : kFaceUp;
        const PrinterProfile other = profileFrom(flipped, "office");
        const PrinterProfile learnt = profileFrom(row.answers, "office");
        EXPECT_EQ(other.trayFace, learnt.trayFace);
        EXPECT_EQ(other.leadingEdge, learnt.leadingEdge);
        EXPECT_NE(other.stacking, learnt.stacking);
    }
}

TEST(SheetAnswers, TheWordsSayOnlyWhatIsKnownAndQuoteTheName) {
    PrinterProfile given;
    given.destination = "front desk";
    given.stacking = Stacking::FaceUp;
    EXPECT_EQ(profileWords(given), "'front desk' stacks face up");
    given.rotateBacks = true;
    EXPECT_EQ(profileWords(given),
              "'front desk' stacks face up; the backs are turned 180° in the job");
    given.rotateBacks = false;
    given.leadingEdge = LeadingEdge::Bottom;
    EXPECT_EQ(profileWords(given),
              "'front desk' stacks face up; for the backs put the stack back the bottom edge "
              "going in first");
    given.destination = "bad\033[2Jname";
    EXPECT_EQ(profileWords(given).find('\033'), std::string::npos);
}

}  // namespace
}  // namespace morvane

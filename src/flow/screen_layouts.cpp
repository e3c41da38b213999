/*
 * Paints each screen as a fixed run of colour, cursor and print calls on a TextScreen. The title
 * comes from a table of steps that one loop plays back, with the fit of its texts checked at
 * compile time; the other screens are written out call by call. The current colours carry over
 * from one function to the next, and a clear uses them, so the result depends on the order in
 * which the main sequence calls these functions.
 */
#include "flow/screen_layouts.hpp"

#include <array>

#include "flow/progress_texts.hpp"
#include "flow/screen_texts.hpp"
#include "screen/text_screen.hpp"

namespace morvane {

namespace {

// The colours of the standard text palette that the screens use.
enum Colour : int {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kLightGrey = 7,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kYellow = 14,
    kWhite = 15,
};

// One text of the title screen: its colours, its place, and a line end after it.
struct TitleStep {
    int row;
    int column;
    int foreground;
    int background;
    std::string_view text;
};

using namespace texts;

// These views point into the frame objects, which live as long as the program; a view taken from a
// temporary frame would dangle.
constexpr std::string_view kTitleTop = kTitleFrame.top.text();
constexpr std::string_view kTitleSide = kTitleFrame.side.text();
constexpr std::string_view kTitleBottom = kTitleFrame.bottom.text();
constexpr std::string_view kCreditsTop = kCreditsFrame.top.text();
constexpr std::string_view kCreditsSide = kCreditsFrame.side.text();
constexpr std::string_view kCreditsBottom = kCreditsFrame.bottom.text();
constexpr std::string_view kThirdTop = kThirdFrame.top.text();
constexpr std::string_view kThirdSide = kThirdFrame.side.text();
constexpr std::string_view kThirdBottom = kThirdFrame.bottom.text();

// In drawing order: later texts are printed over the blanks inside the frames drawn before them.
constexpr std::array kTitleSteps{
    TitleStep{2, 10, kYellow, kRed, kTitleTop},
    TitleStep{3, 10, kYellow, kRed, kTitleSide},
    TitleStep{4, 10, kYellow, kRed, kTitleSide},
    TitleStep{5, 10, kYellow, kRed, kTitleSide},
    TitleStep{6, 10, kYellow, kRed, kTitleSide},
    TitleStep{7, 10, kYellow, kRed, kTitleSide},
    TitleStep{8, 10, kYellow, kRed, kTitleSide},
    TitleStep{9, 10, kYellow, kRed, kTitleSide},
    TitleStep{10, 10, kYellow, kRed, kTitleBottom},
    TitleStep{3, 30, kLightCyan, kRed, kTitleTagline},
    TitleStep{6, 23, kWhite, kRed, kTitleName},
    TitleStep{9, 12, kLightGrey, kRed, kTitleVersion},

    TitleStep{12, 10, kYellow, kBlue, kCreditsTop},
    TitleStep{13, 10, kYellow, kBlue, kCreditsSide},
    TitleStep{14, 10, kYellow, kBlue, kCreditsSide},
    TitleStep{15, 10, kYellow, kBlue, kCreditsSide},
    TitleStep{16, 10, kYellow, kBlue, kCreditsSide},
    TitleStep{17, 10, kYellow, kBlue, kCreditsBottom},
    TitleStep{13, 15, kLightCyan, kBlue, kWrittenBy},
    TitleStep{14, 12, kWhite, kBlue, kFirstAuthor},
    TitleStep{15, 19, kCyan, kBlue, kAnd},
    TitleStep{16, 12, kWhite, kBlue, kSecondAuthor},

    TitleStep{12, 32, kYellow, kGreen, kCreditsTop},
    TitleStep{13, 32, kYellow, kGreen, kCreditsSide},
    TitleStep{14, 32, kYellow, kGreen, kCreditsSide},
    TitleStep{15, 32, kYellow, kGreen, kCreditsBottom},
    TitleStep{13, 37, kWhite, kGreen, kWrittenFor},
    TitleStep{14, 34, kBlack, kGreen, kCustomer},

    TitleStep{12, 54, kYellow, kMagenta, kThirdTop},
    TitleStep{13, 54, kYellow, kMagenta, kThirdSide},
    TitleStep{13, 57, kWhite, kMagenta, kHowToFirst},
    TitleStep{14, 54, kYellow, kMagenta, kThirdSide},
    TitleStep{14, 58, kBlack, kMagenta, kHowToSecond},
    TitleStep{15, 54, kYellow, kMagenta, kThirdSide},
    TitleStep{15, 58, kWhite, kMagenta, kHowToThird},
    TitleStep{16, 54, kYellow, kMagenta, kThirdSide},
    TitleStep{16, 60, kWhite, kMagenta, kHowToFourth},
    TitleStep{17, 54, kYellow, kMagenta, kThirdSide},
    TitleStep{17, 57, kBlack, kMagenta, kHowToFifth},
    TitleStep{18, 54, kYellow, kMagenta, kThirdSide},
    TitleStep{18, 60, kYellow, kMagenta, kHowToSixth},
    TitleStep{19, 54, kYellow, kMagenta, kThirdBottom},

    TitleStep{23, 10, kRed, kLightGrey, kContinueBar},
};

// The lines of our own wording must end inside their panels, or they would paint over the frame.
constexpr bool endsBy(int column, std::string_view text, int lastColumn) {
    // The first character stands on the start column itself, hence the -1: the 34-character
    // tagline from column 30 ends at 30 + 34 - 1 = 63.
    return column + static_cast<int>(text.size()) - 1 <= lastColumn;
}
// The title frame covers columns 10 to 69, so 68 is the last one inside it.
static_assert(endsBy(30, kTitleTagline, 68));
// The first credits frame starts at column 10 and is 21 wide, which puts its right side at column
// 30.
static_assert(endsBy(12, kFirstAuthor, 29) && endsBy(12, kSecondAuthor, 29));
// "paper over," has no room to spare: 11 characters from column 58 end exactly at 68.
static_assert(endsBy(57, kHowToFirst, 68) && endsBy(58, kHowToSecond, 68) &&
              endsBy(58, kHowToThird, 68) && endsBy(60, kHowToFourth, 68) &&
              endsBy(57, kHowToFifth, 68) && endsBy(60, kHowToSixth, 68));
// The bar starts at column 10 with 16 underscores, so its gap of 25 blanks covers columns 26 to
// 50, just what the continue prompt fills.
static_assert(kContinuePrompt.size() == 25 && kTitleName.size() == 34 &&
              kRequestPurpose.size() == 68 && kContinueBar.size() == 60);

void printLine(TextScreen& screen, std::string_view text) {
    screen.printItem(text);
    screen.endLine();
}

}  // namespace

void prepareTitleScreen(TextScreen& screen) {
    screen.clearScreen();
    screen.setColours(kLightGrey, kBlack);
    screen.setKeyLine(false);
    // The first clear ran in whatever colours were set before; this one fills the screen with the
    // black just chosen.
    screen.clearScreen();
}

// Each step sets its own colours and position, so a step can be added without regard to the one
// before, except that it overprints whatever is already in its cells.
void drawTitleScreen(TextScreen& screen) {
    for (const TitleStep& step : kTitleSteps) {
        screen.setColours(step.foreground, step.background);
        screen.moveCursor(step.row, step.column);
        printLine(screen, step.text);
    }
}

void drawRequestScreen(TextScreen& screen) {
    // The continue prompt left 1 on 7; cleared in those colours the screen would be light grey.
    screen.setColours(kLightGrey, kBlack);
    screen.clearScreen();
    screen.setColours(kLightRed, kBlack);
    // No cursor is placed here: the two lines start from where clearScreen leaves it.
    printLine(screen, kRequestHeading);
    screen.setColours(kLightBlue, kBlack);
    printLine(screen, kRequestPurpose);
}

// Prints nothing itself; the prompt's text follows from readAnswer, so no other drawing may come
// between the two calls.
void placePrompt(TextScreen& screen, Prompt prompt) {
    switch (prompt) {
        case Prompt::Continue:
            screen.setColours(kBlue, kLightGrey);
            // The first column of the gap in the continue bar, in the bar's background colour but
            // with blue text.
            screen.moveCursor(23, 26);
            return;
        case Prompt::Document:
            screen.setColours(kYellow, kBlack);
            screen.moveCursor(12, 1);
            return;
        case Prompt::Odd:
            screen.setColours(kLightGreen, kBlack);
            // The odd prompt has 35 characters and the even one 36, so starting them at columns 10
            // and 9 makes both end at column 44 and lines up the answers.
            screen.moveCursor(15, 10);
            return;
        case Prompt::Even:
            // Keeps the odd prompt's colours.
            screen.moveCursor(17, 9);
            return;
    }
}

void finishRequestScreen(TextScreen& screen) { screen.setColours(kWhite, kBlack); }

void drawProgressScreen(TextScreen& screen, std::string_view sourceName, std::string_view oddName,
                        std::int16_t pageCounter) {
    // Runs before any colour is set here, so it clears in the white on black that
    // finishRequestScreen left.
    screen.clearScreen();
    screen.setColours(kLightRed, kBlack);
    screen.moveCursor(1, 5);
    printLine(screen, kProgressHeading);

    screen.setColours(kWhite, kBlack);
    screen.moveCursor(7, 25);
    screen.printItem(kProcessing);
    // The name begins at column 38, after the 13 characters of the label.
    printLine(screen, sourceName);

    screen.setColours(kYellow, kBlack);
    screen.moveCursor(8, 25);
    printLine(screen, kPleaseBePatient);

    screen.setColours(kLightCyan, kBlack);
    // Rows 10 and 11 both start at column 25 here and in refreshProgress; moving one without the
    // other would leave pieces of this first drawing on the screen.
    screen.moveCursor(10, 25);
    screen.tabTo(25);
    screen.printItem("");
    screen.printItem(kOutputToText);
    printLine(screen, oddName);

    screen.setColours(kLightGreen, kBlack);
    screen.moveCursor(11, 25);
    screen.printItem(kNowWritingText);
    // The label's 19 characters put the number at column 44, the place showPageBreaks reckons
    // with. The counter is only shown, not raised, so the first page break starts from the same
    // value.
    screen.printInteger(pageCounter);
    screen.endLine();
}

void drawFarewellScreen(TextScreen& screen) {
    screen.clearScreen();
    screen.setColours(kLightRed, kBlack);
    screen.moveCursor(1, 10);
    // The three pieces share row 1, each going on where the last one stopped, so only the final
    // piece ends the line.
    screen.printItem(kThanks);
    screen.setColours(kLightCyan, kBlack);
    screen.printItem(kFarewellName);
    screen.setColours(kLightRed, kBlack);
    printLine(screen, kFromCustomer);
    screen.setColours(kLightGrey, kBlack);
}

}  // namespace morvane

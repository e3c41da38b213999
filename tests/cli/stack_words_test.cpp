// The words of the question between the halves for what is known of the printer: its profile's
// tray and edge, the printer's own word for its stacking, or nothing but the general rule; and
// the lines that say where the stacking came from.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/print_texts.hpp"
#include "cli/sheet_plan.hpp"
#include "support/case_names.hpp"

namespace morvane {
namespace {

// A newline inside a phrase would keep `find` from matching it. Each one becomes a single blank,
// so the cases can give their phrases without knowing where the text breaks its lines.
std::string flat(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// One row of what is known of a printer and what the question must then say. `trayFace`,
// `leadingEdge` and `printerSaid` go into StackWords as they are; an unset optional or an empty
// string means that nothing is known on that point.
struct WordsCase {
    const char* title;
    Stacking stacking;
    std::optional<TrayFace> trayFace;
    std::optional<LeadingEdge> leadingEdge;
    std::string printerSaid;
    std::vector<std::string> inOrder;  // each after the one before
    // Looked for in the whole question, not just after the last expected part, so a phrase listed
    // here may stand nowhere in it.
    std::vector<std::string> absent;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WordsCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const WordsCase& c, std::ostream* out) { *out << c.title; }

class StackWordsOf : public ::testing::TestWithParam<WordsCase> {};

// Of five pages only 2 and 4 are backs, so the count is 2 for both stackings, although the face-up
// job also holds an empty page for sheet 5.
const std::string kPress = "Press Enter to print the 2 pages on the backs";
// The wording for a printer without a profile. Rows with a known tray face expect the shorter
// "turn it over, so that page 1 is on top." instead.
const std::string kGeneralTurn =
    "turn it over about its left or right edge, so that page 1 is on top, printed side up.";
const std::string kGeneralWay = "Put it in the paper tray printed side up";
const std::string kPrinterSays = "The printer says";

// Five pages: the leftover sheet's words show which end of the stack it is at.
TEST_P(StackWordsOf, TheQuestionSaysWhatIsKnownOfThisPrinter) {
    const WordsCase& c = GetParam();
    // Unpadded face down, the sheets are 1/2 3/4 5/- and the second job is "2 4", so page 5's
    // sheet has to be taken out. Padded face up, the job is "empty 4 2", so that sheet stays and
    // goes through first.
    const SheetPlan plan(5, c.stacking, c.stacking == Stacking::FaceUp);
    const StackWords words{c.trayFace, c.leadingEdge, c.printerSaid};
    // Both texts are held to the same lists. Each `inOrder` list ends with kPress, so it is
    // appended to the text of beforeTheBacks to let the last part be found there too.
    for (const std::string& question : {flat(print_texts::turnTheStack(7, plan, words)),
                                        flat(print_texts::beforeTheBacks(plan, words) + kPress)}) {
        // Where the next search starts. It moves past the end of each part found, so the parts
        // must come in the order listed and cannot overlap.
        std::size_t at = 0;
        for (const std::string& part : c.inOrder) {
            const std::size_t found = question.find(part, at);
            // This has to be an ASSERT: going on with `npos` would wrap `at` round to a small
            // offset, and the later parts would be searched from a meaningless place.
            ASSERT_NE(found, std::string::npos) << part << "\nin: " << question;
            at = found + part.size();
        }
        for (const std::string& part : c.absent)
            EXPECT_EQ(question.find(part), std::string::npos) << part << "\nin: " << question;
        // The printer's own words are quoted in the question, and one row puts an escape byte in
        // them; it must not reach the terminal.
        EXPECT_EQ(question.find('\033'), std::string::npos) << question;
    }
}

// The hands turn the stack only when the way it came out differs from the way it goes back: face
// up to printed side up, or face down to printed side down, stays as it lies with page 5 on top;
// the other two pairs are turned, bringing page 1 on top. What happens to page 5's sheet depends
// on the stacking alone. The titles serve as test names, which GoogleTest wants unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Printers, StackWordsOf,
    ::testing::Values(
        WordsCase{
            "nothing_known_face_down",
            Stacking::FaceDown,
            std::nullopt,
            std::nullopt,
            "",
            {kGeneralTurn, kGeneralWay, "the top edge of the pages going in first",
             "Page 5's sheet, now at the bottom, has no page for its back: take it out", kPress},
            {kPrinterSays, "towards the printer"}},
        WordsCase{"printer_says_face_up",
                  Stacking::FaceUp,
                  std::nullopt,
                  std::nullopt,
                  "output-bin-default=face-up",
                  {"keep it as it lies, printed side up, page 5 on top.", kGeneralWay,
                   "Page 5's sheet, on top,", "goes through first",
                   "The printer says it stacks face up (output-bin-default=face-up); give "
                   "--face-down if it does not.",
                   kPress},
                  {"turn it over"}},
        WordsCase{"printer_says_face_down",
                  Stacking::FaceDown,
                  std::nullopt,
                  std::nullopt,
                  "page-delivery-default=same-order-face-down",
                  {kGeneralTurn,
                   "The printer says it stacks face down "
                   "(page-delivery-default=same-order-face-down); give --face-up if it does not.",
                   kPress},
                  {"as it lies"}},
        WordsCase{"printer_words_made_harmless",
                  Stacking::FaceUp,
                  std::nullopt,
                  std::nullopt,
                  "output-bin-default=face-up\033[2J",
                  {kPrinterSays, "face-up", kPress},
                  {}},
        WordsCase{"face_up_back_printed_side_up_top_first",
                  Stacking::FaceUp,
                  TrayFace::PrintedSideUp,
                  LeadingEdge::Top,
                  "",
                  {"out of the output tray and keep it as it lies, page 5 on top.",
                   "Put the stack back in the paper tray printed side up, the top edge towards "
                   "the printer.",
                   "Page 5's sheet, on top, has no page for its back: leave it there; it goes "
                   "through first",
                   kPress},
                  {"turn it over", kPrinterSays, "as the blank paper did"}},
        WordsCase{"face_up_back_printed_side_down_bottom_first",
                  Stacking::FaceUp,
                  TrayFace::PrintedSideDown,
                  LeadingEdge::Bottom,
                  "",
                  {"out of the output tray and turn it over, so that page 1 is on top.",
                   "Put the stack back in the paper tray printed side down, the bottom edge "
                   "towards the printer.",
                   "Page 5's sheet, now at the bottom, has no page for its back: leave it there; "
                   "it goes through first",
                   kPress},
                  {"as it lies", "left or right edge"}},
        WordsCase{
            "face_down_back_printed_side_up_bottom_first",
            Stacking::FaceDown,
            TrayFace::PrintedSideUp,
            LeadingEdge::Bottom,
            "",
            {"turn it over, so that page 1 is on top.",
             "printed side up, the bottom edge towards the printer.",
             "Page 5's sheet, now at the bottom, has no page for its back: take it out", kPress},
            {"as it lies", "the top edge"}},
        WordsCase{"face_down_back_printed_side_down_top_first",
                  Stacking::FaceDown,
                  TrayFace::PrintedSideDown,
                  LeadingEdge::Top,
                  "",
                  {"keep it as it lies, page 5 on top.",
                   "printed side down, the top edge towards the printer.",
                   "Page 5's sheet, on top, has no page for its back: take it out", kPress},
                  {"turn it over", "printed side up"}},
        WordsCase{"tray_known_edge_not",
                  Stacking::FaceDown,
                  TrayFace::PrintedSideUp,
                  std::nullopt,
                  "",
                  {"turn it over, so that page 1 is on top.",
                   "Put the stack back in the paper tray printed side up, the top edge of the "
                   "pages going in first, as the blank paper did.",
                   kPress},
                  {"towards the printer"}}),
    testing::ByTitle{});

// A single sheet is the sheet, not the stack.
TEST(StackWords, OneSheetIsNotAStack) {
    // Two pages fill one sheet, 1/2, with nothing left over, so the text must speak of "the sheet"
    // and of "page 2" rather than of a stack and a number of pages.
    const SheetPlan plan(2, Stacking::FaceDown, false);
    const std::string question = flat(print_texts::turnTheStack(
        3, plan, StackWords{TrayFace::PrintedSideUp, LeadingEdge::Top, ""}));
    EXPECT_NE(question.find("take the printed sheet out of the output tray and turn it over"),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("Put the sheet back in the paper tray printed side up, the top edge"),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("Press Enter to print page 2 on the back"), std::string::npos);
}

// `line` is compared whole, so it fixes the punctuation and the closing newline as well as the
// words.
struct ShownCase {
    const char* title;
    StackingChoice choice;
    std::string destination;
    std::string line;
};
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.title; }

class StackingShownOf : public ::testing::TestWithParam<ShownCase> {};

TEST_P(StackingShownOf, SaysWhereTheStackingCameFrom) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(print_texts::stackingShown(c.choice, c.destination), c.line);
}

// The rows differ in the source of the stacking, which picks the reason given after the comma. A
// name with a blank, 'my q', is quoted both in the sentence and in the command, while a plain q
// stays bare.
INSTANTIATE_TEST_SUITE_P(
    Sources, StackingShownOf,
    ::testing::Values(
        ShownCase{"option",
                  {Stacking::FaceUp, StackingSource::Option, false, {}},
                  "q",
                  "Stacking: face up, as --face-up asks\n"},
        ShownCase{"profile_rotating",
                  {Stacking::FaceDown, StackingSource::Profile, true, {}},
                  "q",
                  "Stacking: face down, as the profile of q says (morvane --setup --show -d q "
                  "shows it); the backs turned 180 degrees\n"},
        ShownCase{"printer",
                  {Stacking::FaceUp,
                   StackingSource::Printer,
                   false,
                   {std::nullopt, std::nullopt, "output-bin-default=face-up"}},
                  "q",
                  "Stacking: face up, as q says (output-bin-default=face-up)\n"},
        ShownCase{"nothing_known_name_quoted",
                  {Stacking::FaceDown, StackingSource::Default, false, {}},
                  "my q",
                  "Stacking: face down, as nothing is known of 'my q' (morvane --setup -d "
                  "'my q' learns it)\n"}),
    testing::ByTitle{});

TEST(StackWords, TeachingNamesTheCommandForTheDestination) {
    // The first pair spells out its type so that the braced list has one to deduce; the second
    // then converts to it. For the name with an escape byte, the shell joins the three adjoining
    // quoted pieces into one word equal to that name.
    for (const auto& [destination, command] :
         {std::pair<std::string, std::string>{"q", "run morvane --setup -d q,"},
          {"office\033]0;x", "run morvane --setup -d 'office'$'\\033'']0;x',"}}) {
        const std::string line = print_texts::teachIt(destination);
        // The prefix stops short of the destination, which is written differently in the two rows.
        EXPECT_TRUE(line.starts_with("morvane: nothing is known yet of how ")) << line;
        EXPECT_NE(line.find(command), std::string::npos) << line;
        EXPECT_NE(line.find("taken to stack face down"), std::string::npos) << line;
        // Only the raw escape byte is forbidden; the command spells it as a backslash and the
        // digits 033, which are printable.
        EXPECT_EQ(line.find('\033'), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("\n")) << line;
    }
}

}  // namespace
}  // namespace morvane

#pragma once
// Every fixed text of the program's screens and prompts, as the code-page-437 bytes the text screen
// stores. Nothing is measured at run time: each text is drawn at a fixed row and column, so the
// lengths below are part of the pictures.

#include <cstddef>
#include <string_view>

namespace morvane::texts {

// Frame glyphs of code page 437.
namespace glyph {
inline constexpr char kTopLeft = static_cast<char>(201);      // ╔
inline constexpr char kDoubleLine = static_cast<char>(205);   // ═
inline constexpr char kTopRight = static_cast<char>(187);     // ╗
inline constexpr char kSide = static_cast<char>(186);         // ║
inline constexpr char kBottomLeft = static_cast<char>(200);   // ╚
inline constexpr char kBottomRight = static_cast<char>(188);  // ╝
}  // namespace glyph

// One line of a panel frame: a left glyph, a run of one glyph, a right glyph.
template <std::size_t Run>
struct FrameLine {
    char bytes[Run + 2]{};
    constexpr FrameLine(char left, char fill, char right) {
        bytes[0] = left;
        for (std::size_t i = 1; i <= Run; ++i) bytes[i] = fill;
        bytes[Run + 1] = right;
    }
    constexpr std::string_view text() const { return {bytes, Run + 2}; }
};

template <std::size_t Run>
struct PanelFrame {
    FrameLine<Run> top{glyph::kTopLeft, glyph::kDoubleLine, glyph::kTopRight};
    FrameLine<Run> side{glyph::kSide, ' ', glyph::kSide};
    FrameLine<Run> bottom{glyph::kBottomLeft, glyph::kDoubleLine, glyph::kBottomRight};
};

inline constexpr PanelFrame<58> kTitleFrame{};    // lines of 60, columns 10 to 69
inline constexpr PanelFrame<19> kCreditsFrame{};  // lines of 21: the first and second credits
inline constexpr PanelFrame<14> kThirdFrame{};    // lines of 16, columns 54 to 69

// Title screen.
inline constexpr std::string_view kTitleTagline = "One print file, two sides of paper";
inline constexpr std::string_view kTitleName = "      --==**( MORVANE )**==--     ";
inline constexpr std::string_view kTitleVersion = "Version 1.1";
inline constexpr std::string_view kWrittenBy = "Written by";
inline constexpr std::string_view kFirstAuthor = "Ilse Varnhagen";
inline constexpr std::string_view kAnd = "And";
inline constexpr std::string_view kSecondAuthor = "Piet Oosterbroek";
inline constexpr std::string_view kWrittenFor = "Written for";
inline constexpr std::string_view kCustomer = "TARNWICK";
inline constexpr std::string_view kHowToFirst = "Print odds,";
inline constexpr std::string_view kHowToSecond = "turn the";
inline constexpr std::string_view kHowToThird = "paper over,";
inline constexpr std::string_view kHowToFourth = "print";
inline constexpr std::string_view kHowToFifth = "the evens:";
inline constexpr std::string_view kHowToSixth = "2 sides!";
inline constexpr std::string_view kContinueBar =
    "________________                         ___________________";

// Request screen.
inline constexpr std::string_view kRequestHeading = " MORVANE  v1.1  By TARNWICK";
inline constexpr std::string_view kRequestPurpose =
    " Permits printing of DOCuments on two sides, thus conserving paper. ";

// Prompts; prompted input adds "? " after the three file-name prompts.
inline constexpr std::string_view kContinuePrompt =
    "Press  \xAE\xC4\xC4\xC4\xD9  To Continue";  // «───┘
inline constexpr std::string_view kDocumentPrompt = "Filename to process: (include drive path)";
inline constexpr std::string_view kOddPrompt = "Name for file to contain odd pages:";
inline constexpr std::string_view kEvenPrompt = "Name for file to contain even pages:";

// Progress screen.
inline constexpr std::string_view kProgressHeading = "MORVANE v1.1";
inline constexpr std::string_view kProcessing = "Processing - ";
inline constexpr std::string_view kPleaseBePatient = "Please be patient.";
// "Output to - " and "Now writing page # " are shared with the refresh of rows 10 and 11 at every
// page break: flow/progress_texts.hpp.

// Farewell screen.
inline constexpr std::string_view kThanks = "Thanks for using ";
inline constexpr std::string_view kFarewellName = " -=*(MORVANE)*=- ";
inline constexpr std::string_view kFromCustomer = " from: TARNWICK";

// The word that, typed as the document name in any letter case, ends the program.
inline constexpr std::string_view kNoDocument = "NONE";

}  // namespace morvane::texts

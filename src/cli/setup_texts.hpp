#pragma once
// The fixed texts of --setup's test sheet: the lines on standard error and the questions on the
// terminal.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/printer_profile.hpp"
#include "print/test_sheet.hpp"

namespace morvane::setup_texts {

// How a pass's job is named in the lines of --print ("job 7 (test sheet, pass 1): ...").
std::string_view passName(SheetPass pass);
// The job's title at the print service.
std::string jobTitle(SheetPass pass);

// Once pass 1 is out: put it back, then Enter.
std::string putTheSheetBack(int job);
// After an answer to that question that is neither.
std::string theAnswers();

struct SheetQuestion {
    std::string_view question;
    std::array<std::string_view, 2> choices;
};
// Asked in this order once pass 2 is out.
inline constexpr std::array<SheetQuestion, 5> kQuestions = {{
    {"How did you put the sheet back in the paper tray?", {"printed side up", "printed side down"}},
    {"Which edge of the sheet went into the printer first?",
     {"the edge the arrow of the 1 points to (its top edge)", "the other edge"}},
    {"Is the 2 on the back of the 1, or on the same side?", {"on the back", "on the same side"}},
    {"Do the two arrows point to the same edge?", {"the same edge", "opposite edges"}},
    {"Did the sheet come out of pass 1 printed side up or printed side down?",
     {"printed side up", "printed side down"}},
}};

// A question with its choices, numbered from 1, and what answers it.
std::string choiceQuestion(std::string_view question, std::span<const std::string_view> choices);
// After an answer that is none of them.
std::string theChoices(std::size_t count);

std::string stopped();
// There is no terminal to ask on (/dev/tty: the system's reason).
std::string noTerminal(int systemError);
// Ctrl-C while a pass waited: its job is cancelled.
std::string passCancelled(int job);
std::string learnt(const PrinterProfile& profile);

}  // namespace morvane::setup_texts

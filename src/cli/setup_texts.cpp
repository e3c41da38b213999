/*
 * Builds the wording of the test sheet's dialogue and returns it as strings, printing nothing
 * itself. The one-line messages pass through one helper that hands them to complaintLine, while
 * the questions are plain text ending in a colon and a space, so that the answer is typed on the
 * same line.
 */
#include "cli/setup_texts.hpp"

#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/sheet_answers.hpp"

namespace morvane::setup_texts {

namespace {

std::string line(std::string_view text) { return complaintLine({}, text); }

}  // namespace

std::string_view passName(SheetPass pass) {
    return pass == SheetPass::First ? "test sheet, pass 1" : "test sheet, pass 2";
}

std::string jobTitle(SheetPass pass) {
    return pass == SheetPass::First ? "morvane test sheet (pass 1)" : "morvane test sheet (pass 2)";
}

std::string putTheSheetBack(int job) {
    return "\nPass 1 of the test sheet is sent (job " + std::to_string(job) +
           ").\nOnce the printer has finished, take the sheet as it came out and put it back\nin "
           "the paper tray the way you would for the backs.\nPress Enter to print pass 2, or q "
           "and Enter to stop: ";
}

std::string theAnswers() { return "Answer with Enter to print pass 2, or q and Enter to stop: "; }

// The closing line comes from theChoices, so the reminder after a wrong answer matches the
// question. The numbers shown are one more than the index into the choices.
std::string choiceQuestion(std::string_view question, std::span<const std::string_view> choices) {
    std::string text = "\n" + std::string(question) + "\n";
    for (std::size_t at = 0; at < choices.size(); ++at)
        text += "  " + std::to_string(at + 1) + "  " + std::string(choices[at]) + "\n";
    return text + theChoices(choices.size());
}

std::string theChoices(std::size_t count) {
    std::string numbers;
    // The test for the first number comes before the one for the last, so a count of 1 gives "1";
    // 2 gives "1 or 2" and 3 gives "1, 2 or 3".
    for (std::size_t at = 1; at <= count; ++at)
        numbers += (at == 1 ? "" : at == count ? " or " : ", ") + std::to_string(at);
    return "Answer " + numbers + " and Enter, or q and Enter to stop: ";
}

std::string stopped() { return line("stopped: nothing is learnt"); }

std::string noTerminal(int systemError) {
    return line(std::string("--setup asks on the terminal about the test sheet, and there is none "
                            "(/dev/tty: ") +
                std::strerror(systemError) + "); run it from a terminal");
}

std::string passCancelled(int job) {
    return line("job " + std::to_string(job) + " cancelled; nothing is learnt");
}

std::string learnt(const PrinterProfile& profile) {
    return line("learnt: " + profileWords(profile));
}

}  // namespace morvane::setup_texts

#include "cli/print_texts.hpp"

#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/print_flow.hpp"
#include "cli/quoted_names.hpp"
#include "split/document_formats.hpp"
#include "split/whole_documents.hpp"

namespace morvane::print_texts {

namespace {

std::string line(std::string_view text) { return complaintLine({}, text); }

std::string jobName(int job) { return "job " + std::to_string(job); }

std::string sheets(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " sheet" : " sheets");
}

std::string stateWords(JobState state) {
    switch (state) {
        case JobState::Pending: return "waiting in the queue";
        case JobState::Held: return "held in the queue";
        case JobState::Processing: return "going to the printer";
        case JobState::Stopped: return "stopped";
        case JobState::Canceled: return "cancelled";
        case JobState::Aborted: return "aborted";
        case JobState::Completed: return "sent";
        case JobState::Unknown: break;
    }
    return "in an unknown state";
}

// What the service says is wrong, in its words, made harmless for a terminal.
std::string why(const std::string& message, const std::string& reasons) {
    return printableText(message.empty() ? reasons : message);
}

// Why the destination takes no jobs now and the command that mends it; empty when it takes them.
std::string refusalWords(const std::string& named, const DestinationState& state) {
    const std::string said = why(state.message, state.reasons);
    const std::string because = said.empty() ? "" : " (" + said + ")";
    const std::string mend = "'" + printableText(state.remedy) + " " + named + "'";
    if (!state.accepting)
        return named + " is not accepting jobs" + because + ": " + mend +
               " lets it take them again";
    if (state.paused) return named + " is paused" + because + ": " + mend + " starts it again";
    return "";
}

// A document name as an argument of a command line to paste: shell-quoted as the lines show it,
// and never to be taken for an option.
std::string documentArgument(const std::string& document) {
    if (document.starts_with('-')) return "./" + document;
    if (document.starts_with("'-")) return "'./" + document.substr(1);
    return document;
}

}  // namespace

std::string sent(int job, const std::string& destination, std::string_view half) {
    return line(jobName(job) + " (" + std::string(half) + ") is queued on " +
                quotedName(destination));
}

std::string waiting(int job, std::string_view half, const JobStatus& status,
                    const DestinationState& printer) {
    std::string text = jobName(job) + " (" + std::string(half) + "): " + stateWords(status.state);
    if (printer.paused) text += "; the printer is paused";
    if (const std::string said = why(printer.message, printer.reasons); !said.empty())
        text += "; the printer says: " + said;
    return line(text);
}

std::string stillWaiting(int job) {
    return line(jobName(job) +
                " has not moved for a minute; still waiting (a printer that is off, out of "
                "paper or no longer answering holds it; cancel it with 'cancel " +
                std::to_string(job) + "' or Ctrl-C)");
}

std::string jobEnded(int job, const std::string& destination, const JobStatus& status) {
    std::string text =
        jobName(job) + " on " + quotedName(destination) + " was " + stateWords(status.state);
    if (const std::string said = why("", status.reasons); !said.empty()) text += " (" + said + ")";
    return line(text + "; nothing more is printed");
}

std::string cancelQuestion(int job) {
    return "\nCancel " + jobName(job) + "? Some of its pages may already be printed. [y/N] ";
}

std::string cancelled(int job) {
    return line(jobName(job) + " cancelled; the even pages are not printed");
}

std::string keepingJob(int job) {
    return line("keeping " + jobName(job) + "; still waiting for it");
}

std::string printedBeforeCancel(int job, std::string_view half) {
    std::string text = jobName(job) +
                       " was already with the printer and could not be cancelled: its pages are "
                       "printed";
    if (half == kOddPages) text += "; the even pages are not sent";
    return line(text);
}

std::string stoppedAtThePrompt(int job) {
    return line("stopped: the even pages are not printed (" + jobName(job) + " has the odd pages)");
}

std::string turnTheStack(int job, std::uint64_t oddPages, std::uint64_t evenPages,
                         Stacking stacking) {
    std::string text = "\nThe odd pages are sent: " + jobName(job) + ", " + pageCount(oddPages) +
                       " on " + sheets(oddPages) + ".\n";
    text +=
        "Sent means the printer has them, not that they are out: wait until it has\n"
        "finished printing. Then take the printed stack out of the output tray and\n";
    if (stacking == Stacking::FaceDown)
        text +=
            "turn it over as a whole, so that page 1's sheet comes first; put it back in\n"
            "the paper tray with the blank sides where the printer prints and the top\n"
            "edge toward the printer, as before.\n";
    else
        text +=
            "put it back in the paper tray as it lies, the last sheet first, with the\n"
            "blank sides where the printer prints and the top edge toward the printer,\n"
            "as before.\n";
    text += "Press Enter to print the " + pageCount(evenPages) +
            " on the backs, or q and Enter to stop: ";
    return text;
}

std::string summary(const PrintedHalves& halves, const std::string& destination, int oddJob,
                    std::optional<int> evenJob) {
    std::string text = halves.document + ": ";
    if (const std::string_view shown = formatShown(halves.format); !shown.empty())
        text.append(shown) += ", ";
    text += pageCount(halves.pages) + ", " + std::to_string((halves.pages + 1) / 2) + " sent to " +
            quotedName(destination) + " as " + jobName(oddJob);
    if (evenJob) {
        text += ", " + std::to_string(halves.pages / 2);
        if (halves.padded) text += " and an empty one";
        text += " as " + jobName(*evenJob);
    } else {
        text += ", none for the backs";
    }
    return text + "\n";
}

std::string refusal(const std::string& destination, const DestinationState& state) {
    const std::string words = refusalWords(quotedName(destination), state);
    return words.empty() ? "" : line(words);
}

std::string failure(const PrintFailure& failure) {
    const std::string detail = printableText(failure.detail);
    const std::string remedy = printableText(failure.remedy);
    switch (failure.kind) {
        case PrintFailure::Kind::NoService:
            return line("no print service: " + failure.service + " cannot be reached at " +
                        quotedName(failure.destination) + " (" + detail +
                        "); is it installed and running?");
        case PrintFailure::Kind::NoDestination:
            return line("no printer given and none is the default: " + remedy);
        case PrintFailure::Kind::UnknownDestination:
            return line("no printer or class is called " + quotedName(failure.destination) +
                        (remedy.empty() ? "" : " (" + remedy + ")"));
        case PrintFailure::Kind::Refused:
            return line(quotedName(failure.destination) + ": " + detail);
        case PrintFailure::Kind::Interrupted:
            return line(jobName(failure.job) + " on " + quotedName(failure.destination) +
                        " was cancelled while it was being sent; nothing more is printed");
    }
    return line(detail);
}

std::string backsRefused(const std::string& destination, const DestinationState& state,
                         const PrintFailure& failure) {
    const std::string named = quotedName(destination);
    std::string words = refusalWords(named, state);
    if (words.empty()) words = named + " refused them (" + printableText(failure.detail) + ")";
    return line("the even pages are not printed on the backs: " + words);
}

std::string backsLater(const std::string& destination, Stacking stacking,
                       const std::string& document) {
    const bool fromInput = document == kStandardInputShown;
    return line("to print only the backs later: morvane --print --only=even -d " +
                quotedName(destination) +
                (stacking == Stacking::FaceUp ? " --face-up " : " --face-down ") +
                (fromInput ? std::string("- < DOCUMENT") : documentArgument(document)));
}

std::string noTerminal(int systemError) {
    return line(std::string("--print asks on the terminal before the even pages, and there is "
                            "none (/dev/tty: ") +
                std::strerror(systemError) + "); run it from a terminal");
}

}  // namespace morvane::print_texts

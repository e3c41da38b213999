#include "cli/print_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "cli/back_turn.hpp"
#include "cli/command_messages.hpp"
#include "cli/command_split.hpp"
#include "cli/print_flow.hpp"
#include "cli/print_outputs.hpp"
#include "cli/print_plan.hpp"
#include "cli/print_texts.hpp"
#include "cli/printer_profiles.hpp"
#include "cli/printing_ends.hpp"
#include "cli/quoted_names.hpp"
#include "cli/setup_told.hpp"
#include "cli/stacking_choice.hpp"
#include "cli/standard_error.hpp"
#include "cli/terminal_prompt.hpp"
#include "print/print_backends.hpp"

namespace morvane {

namespace {

void say(std::string_view line) { writeAllTo(STDERR_FILENO, line); }

// The paper a form-feed document's PDF is laid out for: the destination's, else A4, which the
// most printers in the world take.
Paper paperOf(const DestinationTraits& traits) {
    if (traits.paperWidth > 0 && traits.paperHeight > 0)
        return {traits.paperWidth, traits.paperHeight};
    return {595.28, 841.89};
}

// The plan on standard output in place of the jobs.
int showThePlan(const PrintedHalves& halves, const PrintSetting& setting,
                const StackingChoice& stacking, PrintService& service) {
    const std::function<void(std::string_view)> sayLine = say;
    if (const auto status = withoutPages(halves, setting, sayLine)) return *status;
    const std::string plan = planShown(halves, planOf(halves, setting), setting.destination,
                                       setting.only, service.ticketFor(jobType(halves)), stacking);
    if (writeAllTo(STDOUT_FILENO, plan)) return 0;
    say(complaintLine({}, std::string("write error: ") + std::strerror(errno)));
    return 1;
}

// The stacking from the option, else the printer's profile, else what the printer says. The
// profiles are read only when no option is given: a script that says the stacking is not warned
// of a file it does not use.
StackingChoice stackingFor(const SplitRequest& request, const std::string& destination,
                           const DestinationTraits& traits) {
    if (request.stackingGiven) return chooseStacking(request, std::nullopt, traits);
    const PrinterProfiles profiles(PrinterProfiles::defaultPath());
    // Each is a line for standard error, naming the file and the line; the rest of the file is
    // used.
    for (const std::string& complaint : profiles.complaints()) say(complaint);
    return chooseStacking(request, profiles.find(destination, traits.uuid), traits);
}

// Once for each destination of which nothing is known, before its first question: that
// --setup would teach it.
void tellOfSetup(const std::string& destination, const DestinationTraits& traits) {
    SetupTold told(SetupTold::defaultPath());
    if (told.told(destination, traits.uuid)) return;
    say(print_texts::teachIt(destination));
    told.remember(destination, traits.uuid);
}

int print(const SplitRequest& request) {
    // Printing asks on the terminal, and finds out it has none before anything is contacted; a
    // dry run asks nothing, so scripts can run it.
    std::optional<TerminalPrompt> prompt;
    if (!request.dryRun) prompt.emplace();
    const auto service = openPrintService();
    service->connect();
    const std::string destination = service->chooseDestination(request.destination);
    if (const std::string refused = refusalOf(destination, service->destinationState());
        !refused.empty()) {
        say(refused);
        return 1;
    }

    PrintOutputs outputs;
    if (const auto& failure = outputs.failure()) {
        say(errorLine(ShownFile::named(failure->name), failure->error, failure->systemError));
        return 1;
    }
    const DestinationTraits traits = service->destinationTraits();
    const StackingChoice stacking = stackingFor(request, destination, traits);
    SplitRequest asked = request;
    asked.stacking = stacking.stacking;
    asked.rotateBacks = stacking.rotateBacks;
    // A printer that stacks face up takes the even pages last to first, padded to the odd count.
    const bool faceUp = asked.stacking == Stacking::FaceUp;
    // The backs turned as the binding needs, which a PDF or PostScript split finds from the pages.
    const EvenTurn turnEven = evenTurnOf(asked.rotateBacks, asked.binding);
    SplitOutcome outcome;
    if (const int status = runCommandSplit(
            asked, {faceUp, asked.pad || faceUp, turnEven},
            [&](bool) -> SplitOutputs& { return outputs; }, &outcome);
        status != 0)
        return status;

    PrintedHalves halves;
    halves.odd = outputs.odd();
    halves.even = outputs.even();
    halves.format = outcome.format;
    halves.pages = outcome.pages;
    halves.padded = outcome.padded;
    halves.evenTurned = outcome.evenTurned;
    const bool fromInput = request.document == kStandardInputName;
    halves.document = fromInput ? std::string(kStandardInputShown) : quotedName(request.document);
    halves.title = fromInput ? std::string(kStandardInputShown) : request.document;
    // Bytes that only a printer of the document's own language understands print nothing useful
    // on a PostScript, PDF or driverless printer: a queue with a driver gets the pages' lines.
    if (halves.format == DocumentFormat::FormFeed) {
        if (!traits.raw)
            halves.sending = request.raw ? FormFeedSending::BytesAsked : FormFeedSending::MadePdf;
        if (halves.sending == FormFeedSending::MadePdf && prompt && halves.pages > 0) {
            if (const auto failure = outputs.makePdfs(paperOf(traits), turnEven.portrait)) {
                say(errorLine(ShownFile::named(failure->name), failure->error,
                              failure->systemError));
                return 1;
            }
            halves.odd = outputs.odd();
            halves.even = outputs.even();
        }
        // Its pages are upright, and its bytes cannot be turned; a PDF of its lines can be.
        halves.evenTurned = halves.sending == FormFeedSending::MadePdf && turnEven.portrait;
        halves.backsTurnedByHand = halves.sending != FormFeedSending::MadePdf && turnEven.portrait;
    }
    PrintSetting setting;
    setting.destination = destination;
    setting.stacking = stacking.stacking;
    setting.words = stacking.words;
    setting.quiet = request.quiet;
    setting.only = request.only;
    if (!prompt) return showThePlan(halves, setting, stacking, *service);
    if (stacking.source == StackingSource::Default && !request.quiet && halves.pages > 1 &&
        request.only != PrintHalf::Odd)
        tellOfSetup(destination, traits);
    SystemClock clock;
    const std::function<void(std::string_view)> sayLine = say;
    return printHalves(halves, setting, *service, *prompt, clock, sayLine);
}

}  // namespace

int printFromCommandLine(const SplitRequest& request) noexcept {
    return statusOfPrinting([&] { return print(request); }, print_texts::noTerminal);
}

int resumePrinting(const SplitRequest& request, ResumedRun) noexcept {
    return printFromCommandLine(request);
}

}  // namespace morvane

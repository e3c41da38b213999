#include "cli/print_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
#include "cli/run_record.hpp"
#include "cli/setup_told.hpp"
#include "cli/stacking_choice.hpp"
#include "cli/standard_error.hpp"
#include "cli/terminal_prompt.hpp"
#include "errors/termination.hpp"
#include "files/document_copy.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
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
                const StackingChoice& stacking, PrintService& service, std::uint64_t batchSheets) {
    const std::function<void(std::string_view)> sayLine = say;
    if (const auto status = withoutPages(halves, setting, sayLine)) return *status;
    const std::string plan =
        planShown(halves, planOf(halves, setting), setting.destination, setting.only,
                  service.ticketFor(jobType(halves)), stacking, batchSheets);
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

// How much of a pipe is copied at a time.
constexpr std::size_t kInputBlock = 64 * 1024;

// The halves of each window of the run, split afresh into temporary files of their own; those
// of the window before go then.
class CommandWindows final : public RunWindows {
public:
    CommandWindows(const SplitRequest& asked, PageOrder order, const DestinationTraits& traits,
                   bool printing)
        : asked_(asked), order_(order), traits_(traits), printing_(printing) {}

    const PrintedHalves& halvesOf(std::uint64_t first, std::uint64_t end) override {
        // The first window is split before the run begins, to know the document.
        if (outputs_ && first == first_ && end == end_) return halves_;
        if (printing_ && !asked_.only && asked_.document == kStandardInputName) readInputAgain();
        first_ = first;
        end_ = end;
        outputs_.reset();
        outputs_ = std::make_unique<PrintOutputs>();
        if (const auto& failure = outputs_->failure()) {
            say(errorLine(ShownFile::named(failure->name), failure->error, failure->systemError));
            throw WindowFailed{1};
        }
        SplitRequest windowed = asked_;
        windowed.selection = asked_.selection.sheets(first, end);
        // What the document's lines say of it (a repair) is said for the first window alone.
        windowed.quiet = asked_.quiet || made_;
        made_ = true;
        SplitOutcome outcome;
        if (const int status = runCommandSplit(
                windowed, order_, [&](bool) -> SplitOutputs& { return *outputs_; }, &outcome);
            status != 0)
            throw WindowFailed{status};
        halves_ = halvesFrom(outcome, windowed.selection);
        return halves_;
    }

private:
    // Each window reads the document from its start: standard input is read from where it
    // began, and one that cannot be read twice (a pipe) is first copied whole to a file that no
    // name refers to, which then stands for it.
    void readInputAgain() {
        if (!inputStart_) {
            const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
            if (at < 0) copyInput();
            inputStart_ = at < 0 ? 0 : at;
        }
        if (::lseek(STDIN_FILENO, *inputStart_, SEEK_SET) < 0) inputFailed(errno);
    }

    void copyInput() {
        try {
            DocumentCopy copy;
            std::vector<std::uint8_t> block(kInputBlock);
            for (;;) {
                checkTermination();
                const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) inputFailed(errno);
                if (got == 0) break;
                copy.append(std::span(block.data(), static_cast<std::size_t>(got)));
            }
            const int reader = copy.reader();
            if (reader < 0 || ::dup2(reader, STDIN_FILENO) < 0) inputFailed(errno);
            closeDescriptor(reader);
        } catch (const FileError& failed) {
            const FileFailure& failure = failed.failure();
            say(errorLine(ShownFile::named(failure.name), failure.error, failure.systemError));
            throw WindowFailed{1};
        }
    }

    [[noreturn]] static void inputFailed(int systemError) {
        say(complaintLine(std::nullopt,
                          std::string(kStandardInputShown) + ": " + std::strerror(systemError)));
        throw WindowFailed{1};
    }

    PrintedHalves halvesFrom(const SplitOutcome& outcome, const PageSelection& selection) {
        PrintedHalves halves;
        halves.odd = outputs_->odd();
        halves.even = outputs_->even();
        halves.format = outcome.format;
        halves.pages = outcome.pages;
        halves.padded = outcome.padded;
        halves.evenTurned = outcome.evenTurned;
        halves.taken = outcome.taken;
        halves.selection = selection;
        const bool fromInput = asked_.document == kStandardInputName;
        halves.document =
            fromInput ? std::string(kStandardInputShown) : quotedName(asked_.document);
        halves.title = fromInput ? std::string(kStandardInputShown) : asked_.document;
        // Bytes that only a printer of the document's own language understands print nothing
        // useful on a PostScript, PDF or driverless printer: a queue with a driver gets the
        // pages' lines.
        if (halves.format == DocumentFormat::FormFeed) {
            if (!traits_.raw)
                halves.sending =
                    asked_.raw ? FormFeedSending::BytesAsked : FormFeedSending::MadePdf;
            if (halves.sending == FormFeedSending::MadePdf && printing_ && halves.pages > 0) {
                if (const auto failure = outputs_->makePdfs(
                        paperOf(traits_), order_.turnEven.portrait, numberedFrom(selection))) {
                    say(errorLine(ShownFile::named(failure->name), failure->error,
                                  failure->systemError));
                    throw WindowFailed{1};
                }
                halves.odd = outputs_->odd();
                halves.even = outputs_->even();
            }
            // Its pages are upright, and its bytes cannot be turned; a PDF of its lines can be.
            halves.evenTurned =
                halves.sending == FormFeedSending::MadePdf && order_.turnEven.portrait;
            halves.backsTurnedByHand =
                halves.sending != FormFeedSending::MadePdf && order_.turnEven.portrait;
        }
        return halves;
    }

    // The fronts' sheet numbers, counted from 1 through the run, when they are asked for.
    std::optional<std::uint64_t> numberedFrom(const PageSelection& selection) const {
        if (!asked_.numberSheets) return std::nullopt;
        return selection.firstSheet + 1;
    }

    const SplitRequest& asked_;
    PageOrder order_;
    const DestinationTraits& traits_;
    bool printing_;
    bool made_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::optional<off_t> inputStart_;
    std::unique_ptr<PrintOutputs> outputs_;
    PrintedHalves halves_;
};

// A new run (resumed empty) or one taken up, which keeps the record it was given.
int print(const SplitRequest& request, std::optional<ResumedRun> resumed) {
    // Printing asks on the terminal, and finds out it has none before anything is contacted; a
    // dry run asks nothing, so scripts can run it.
    std::optional<TerminalPrompt> prompt;
    if (!request.dryRun) prompt.emplace();
    const auto service = openPrintService();
    service->connect();
    const std::string destination = service->chooseDestination(request.destination);
    // Sent with both jobs, and shown by the plan among their attributes.
    if (!request.jobOptions.empty()) service->setJobOptions(request.jobOptions);
    if (const std::string refused = refusalOf(destination, service->destinationState());
        !refused.empty()) {
        say(refused);
        return 1;
    }

    const DestinationTraits traits = service->destinationTraits();
    const StackingChoice stacking = stackingFor(request, destination, traits);
    SplitRequest asked = request;
    asked.stacking = stacking.stacking;
    asked.rotateBacks = stacking.rotateBacks;
    asked.stackingGiven = true;
    // A printer that stacks face up takes the even pages last to first, padded to the odd count.
    const bool faceUp = asked.stacking == Stacking::FaceUp;
    // The backs turned as the binding needs, which a PDF or PostScript split finds from the pages.
    const EvenTurn turnEven = evenTurnOf(asked.rotateBacks, asked.binding);
    CommandWindows windows(asked, {faceUp, asked.pad || faceUp, turnEven}, traits,
                           prompt.has_value());

    PrintSetting setting;
    setting.destination = destination;
    setting.stacking = stacking.stacking;
    setting.words = stacking.words;
    setting.quiet = request.quiet;
    setting.only = request.only;
    setting.batchSheets = request.batchSheets;
    setting.trayCapacity = traits.trayCapacity;
    if (resumed) setting.from = resumed->from;
    if (!prompt) setting.batchSheets = 0;
    const SheetWindow first = firstWindow(setting);
    std::uint64_t pages = 0;
    try {
        const PrintedHalves& halves = windows.halvesOf(first.first, first.end);
        if (!prompt) return showThePlan(halves, setting, stacking, *service, request.batchSheets);
        pages = halves.pages;
    } catch (const WindowFailed& failed) {
        return failed.status;
    }
    if (stacking.source == StackingSource::Default && !request.quiet && pages > 1 &&
        request.only != PrintHalf::Odd && !resumed)
        tellOfSetup(destination, traits);
    SystemClock clock;
    const std::function<void(std::string_view)> sayLine = say;
    std::unique_ptr<RunRecord> kept;
    RunRecord* record = nullptr;
    if (resumed) {
        record = &resumed->record;
    } else if (!request.only) {
        kept = keepRun(asked, destination, sayLine);
        record = kept.get();
    }
    return printRun(windows, setting, *service, *prompt, clock, record, sayLine);
}

}  // namespace

int printFromCommandLine(const SplitRequest& request) noexcept {
    return statusOfPrinting([&] { return print(request, std::nullopt); }, print_texts::noTerminal);
}

int resumePrinting(const SplitRequest& request, ResumedRun resumed) noexcept {
    return statusOfPrinting([&] { return print(request, resumed); }, print_texts::noTerminal);
}

}  // namespace morvane

#pragma once
// Printing both halves of a split document: the odd pages as one job, a wait until the printer
// has them, a prompt on the terminal to put the stack back, then the even pages. The print
// service, the prompt and the clock are seams, so the tests can be a printer that jams.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_request.hpp"
#include "cli/sheet_plan.hpp"
#include "cli/stacking_choice.hpp"
#include "print/print_service.hpp"
#include "split/document_formats.hpp"

namespace morvane {

// The questions asked on the terminal, never on standard input.
class PrintPrompt {
public:
    enum class Answer : std::uint8_t { Go, Stop, Interrupted };
    enum class Reply : std::uint8_t { Yes, No, Interrupted };
    virtual ~PrintPrompt() = default;
    // Only keys pressed once a question is shown answer it: what was typed before is dropped.
    // Enter: Go; q (or the end of input): Stop; Ctrl-C: Interrupted.
    virtual Answer askToGoOn(std::string_view question) = 0;
    // y: Yes; anything else or the end of input: No; Ctrl-C: Interrupted.
    virtual Reply askYesOrNo(std::string_view question) = 0;
    // After the backs: Enter alone, every sheet came out right (Go, no sheet); a number and
    // Enter, the first spoiled sheet (Go with it; one outside [first, last] is asked again); q or
    // the end of input: Stop; Ctrl-C: Interrupted.
    struct SheetsAnswer {
        Answer answer = Answer::Go;
        std::optional<std::uint64_t> spoiled;  // as the user numbered it, from 1
    };
    virtual SheetsAnswer askAboutSheets(std::string_view question, std::uint64_t first,
                                        std::uint64_t last) = 0;
};

// Where a run of --print stands, in sheets of its whole sequence numbered from 0: sheets before
// sheetsDone are printed on both sides and said to be right; those from sheetsDone to
// frontsUntil have their fronts printed and wait for their backs (none wait when the two are
// equal).
struct RunProgress {
    std::uint64_t sheetsDone = 0;
    std::uint64_t frontsUntil = 0;
    std::uint64_t sheets = 0;  // of the whole run; 0 until its first window is split
};

// Told of each step of a run, so that a run that stops can be taken up again.
class RunRecord {
public:
    virtual ~RunRecord() = default;
    // Whether the run is kept at all (a document from standard input cannot be read again, and
    // a state directory may not be writable): the lines after a stop say how to go on from it.
    virtual bool kept() const = 0;
    virtual void progressed(const RunProgress& now) = 0;
    // The run ended well: there is nothing left to take up.
    virtual void finished() = 0;
};

class PrintClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~PrintClock() = default;
    virtual Clock::time_point now() = 0;
    // Waits that long, or less when a signal comes.
    virtual void pause(Clock::duration length) = 0;
};

// The split's two halves, ready to print.
// How a form-feed document's pages go to the printer. A queue without a driver takes the bytes
// as they are; one with a driver (PostScript, PDF or raster printers) gets a PDF of the pages'
// lines, unless the bytes are asked for.
enum class FormFeedSending : std::uint8_t { Bytes, BytesAsked, MadePdf };

struct PrintedHalves {
    int odd = -1;  // descriptors of the two files, read from their start
    int even = -1;
    DocumentFormat format = DocumentFormat::FormFeed;
    std::uint64_t pages = 0;
    bool padded = false;
    FormFeedSending sending = FormFeedSending::Bytes;
    bool evenTurned = false;  // the even job's pages are turned 180°
    // The backs must come out turned 180° but the job cannot turn them: the stack goes in the
    // other way round instead, and the user is told so.
    bool backsTurnedByHand = false;
    std::string document;  // as the lines show it
    std::string title;     // for the jobs: "DOCUMENT (odd pages)"
    // What the split took of the document, and the selection it took them by, its window of
    // sheets included: PageSequence(selection, taken.documentPages)[i] is the document's page
    // on the halves' page i + 1 (as SheetPlan numbers them), and sheet s of the plan is sheet
    // selection.firstSheet + s of the run.
    PagesTaken taken = {};
    PageSelection selection = {};
};

struct PrintSetting {
    std::string destination;
    Stacking stacking = Stacking::FaceDown;
    // What the question says of this printer beyond its stacking.
    StackWords words = {};
    bool quiet = false;
    std::optional<PrintHalf> only = std::nullopt;  // that half alone, with no question
    // How long a job may stay as it is before the program says it is still waiting.
    PrintClock::Clock::duration patience = std::chrono::minutes(1);
    PrintClock::Clock::duration pollEvery = std::chrono::seconds(1);
    std::uint64_t batchSheets = 0;  // at most this many sheets a batch; 0: one batch
    int trayCapacity = 0;           // the destination's, for a batch size to suggest; 0: unknown
    RunProgress from = {};          // where a run taken up goes on
};

// A document without pages is printed as nothing, and said so: the exit status then; none when
// it has pages.
std::optional<int> withoutPages(const PrintedHalves& halves, const PrintSetting& setting,
                                const std::function<void(std::string_view)>& say);
// The sheets the halves make with the setting's stacking.
SheetPlan planOf(const PrintedHalves& halves, const PrintSetting& setting);
// The type a half's job goes as.
std::string_view jobType(const PrintedHalves& halves);

// The sheets [first, end) of the run's sequence, numbered from 0.
struct SheetWindow {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};
// The window a run begins with: where it stands, and its first batch or the sheets whose fronts
// are printed.
SheetWindow firstWindow(const PrintSetting& setting);

// The halves of a window of the run's sheets, made when the run comes to them: a batch, or the
// sheets of one printed again.
class RunWindows {
public:
    virtual ~RunWindows() = default;
    // The halves of the run's sheets [first, end) (numbered from 0, cut to those there are),
    // valid until the next call. A failure is said here and thrown as WindowFailed.
    virtual const PrintedHalves& halvesOf(std::uint64_t first, std::uint64_t end) = 0;
};
struct WindowFailed {
    int status = 1;
};

// Prints the run in batches of the setting's size (or the half asked for alone), asking between
// the halves of each and, after its backs, whether every sheet came out right; returns the exit
// status. `say` writes a line to standard error; `record`, when given, is told each step. Throws
// PrintError for a failure of the service, and ProgramEnd for a signal that is not Ctrl-C.
int printRun(RunWindows& windows, const PrintSetting& setting, PrintService& service,
             PrintPrompt& prompt, PrintClock& clock, RunRecord* record,
             const std::function<void(std::string_view)>& say);

// The destination refuses work before anything is sent: why, and what makes it take jobs.
// Empty when it takes them.
std::string refusalOf(const std::string& destination, const DestinationState& state);

}  // namespace morvane

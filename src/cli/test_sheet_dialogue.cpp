/*
 * Prints a test sheet in two passes, has the user put it back between them, and turns five answers
 * about the result into a printer profile. The entry that takes only the request opens the
 * terminal and the print service, then hands them to the other, which runs one SheetDialogue. A
 * stop, a Ctrl-C, a failed temporary file or a job that ends badly says its line and throws Ended,
 * which run() turns into a status without a profile. Other exceptions pass through to the caller.
 */
#include "cli/test_sheet_dialogue.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

#include "cli/command_messages.hpp"
#include "cli/job_watch.hpp"
#include "cli/print_texts.hpp"
#include "cli/setup_texts.hpp"
#include "cli/sheet_answers.hpp"
#include "cli/standard_error.hpp"
#include "cli/terminal_prompt.hpp"
#include "errors/termination.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/temporary_files.hpp"
#include "print/print_backends.hpp"
#include "print/test_sheet.hpp"
#include "split/document_formats.hpp"

namespace morvane {

namespace {

// The shell's convention for a command ended by a signal: 128 + 2 = 130 for Ctrl-C.
constexpr int kInterrupted = 128 + SIGINT;

// The dialogue ends early: the line already said, the status.
struct Ended {
    int status;
};

// Keeps references to what it is given, so all of that must outlive it. run() fills destination_
// and traits_ before the first pass, which reads both.
class SheetDialogue {
public:
    SheetDialogue(PrintService& service, SetupPrompt& prompt, PrintClock& clock,
                  const std::function<void(std::string_view)>& say, SheetPacing pacing)
        : service_(service), prompt_(prompt), clock_(clock), say_(say), pacing_(pacing) {}

    LearntProfile run(const SetupRequest& request) {
        service_.connect();
        destination_ = service_.chooseDestination(request.destination);
        // Asked before any pass is sent, so that a destination that would refuse the jobs costs no
        // paper and no questions.
        if (const std::string refused = refusalOf(destination_, service_.destinationState());
            !refused.empty()) {
            say_(refused);
            return {std::nullopt, 1};
        }
        traits_ = service_.destinationTraits();
        // Only Ended is caught here: a PrintError, or the exception of a signal other than Ctrl-C,
        // goes on to the caller.
        try {
            // printPass returns once the printer has completed the job, so the question about
            // turning the sheet never appears while it is still printing. The job number goes into
            // that question.
            const int first = printPass(SheetPass::First);
            goOn(prompt_.askForPassTwo(setup_texts::putTheSheetBack(first)));
            printPass(SheetPass::Second);
            SheetAnswers answers;
            // The numbers follow the order of kQuestions, and 0 is the first choice offered:
            // typing 1 here gives PrintedSideUp, typing 2 PrintedSideDown. Reordering the
            // questions or their choices changes what is learnt.
            answers.putBack = ask(0) == 0 ? TrayFace::PrintedSideUp : TrayFace::PrintedSideDown;
            answers.firstIn = ask(1) == 0 ? LeadingEdge::Top : LeadingEdge::Bottom;
            answers.twoOnTheBack = ask(2) == 0;
            answers.arrowsAgree = ask(3) == 0;
            answers.cameOut = ask(4) == 0 ? Stacking::FaceUp : Stacking::FaceDown;
            PrinterProfile profile = profileFrom(answers, destination_);
            say_(setup_texts::learnt(profile));
            return {std::move(profile), 0};
        } catch (const Ended& ended) {
            return {std::nullopt, ended.status};
        }
    }

private:
    // A raw queue's printer gets the bytes as they are: plain text is what every one of them
    // prints. A queue with a driver converts a PDF for its printer, whatever that takes.
    int printPass(SheetPass pass) {
        const bool text = traits_.raw;
        const std::string sheet = text ? testSheetText(pass) : testSheetPdf(pass, paper());
        std::string name;
        // The file has no name left to remove, so closing the descriptor is all the cleaning up it
        // needs.
        const int fd = unnamedTemporary(name, "morvane-sheet");
        if (fd < 0) failed(FileStep::Create, name);
        int job = 0;
        try {
            // The file offset is left at the end. The CUPS module reads with pread from offset 0,
            // so it needs no rewind.
            if (!writeAllTo(fd, sheet)) failed(FileStep::Write, name);
            job =
                submit(pass, fd,
                       formatRow(text ? DocumentFormat::FormFeed : DocumentFormat::Pdf).printedAs);
        } catch (...) {
            // Reached by Ended from failed() or submit() as well as by the service's errors. The
            // message is already made by then, so this close cannot disturb the errno it reports.
            closeDescriptor(fd);
            throw;
        }
        closeDescriptor(fd);
        say_(print_texts::sent(job, destination_, setup_texts::passName(pass)));
        waitFor(job, pass);
        return job;
    }

    // Reads errno, so nothing that may change it can come between the failing call and this one.
    [[noreturn]] void failed(FileStep step, const std::string& name) {
        const FileFailure failure = systemFailure(0, step, errno, name);
        say_(errorLine(ShownFile::named(failure.name), failure.error, failure.systemError));
        throw Ended{1};
    }

    // The destination's default paper, else A4, which the most printers in the world take.
    Paper paper() const {
        // A size of 0 means the destination named no paper, and both sides must be known. Sizes
        // are in points: A4's 210 mm is 210 / 25.4 * 72 = 595.28.
        if (traits_.paperWidth > 0 && traits_.paperHeight > 0)
            return {traits_.paperWidth, traits_.paperHeight};
        return {595.28, 841.89};
    }

    int submit(SheetPass pass, int fd, std::string_view type) {
        try {
            // The service asks the lambda whether to give up, and reports giving up as a
            // PrintError of kind Interrupted.
            return service_.submit(setup_texts::jobTitle(pass), type, fd,
                                   [] { return terminationSignal() != 0; });
        } catch (const PrintError& failure) {
            if (failure.failure().kind != PrintFailure::Kind::Interrupted) throw;
            // Another signal leaves through checkTermination, so only Ctrl-C gets the line and
            // status below.
            if (terminationSignal() != SIGINT) checkTermination();
            say_(print_texts::failure(failure.failure()));
            throw Ended{kInterrupted};
        }
    }

    // Until the printer has the pass, telling each change of its state. Ctrl-C cancels it: a test
    // sheet is no loss, and the answers would be about a sheet half printed.
    void waitFor(int job, SheetPass pass) {
        JobWatch watch(job, clock_, pacing_.patience);
        for (;;) {
            const JobStatus status = service_.jobStatus(job);
            switch (status.state) {
                // The one normal way out. A Ctrl-C that lands just then is not lost, since the
                // terminal prompt looks for one before it reads.
                case JobState::Completed: return;
                case JobState::Canceled:
                case JobState::Aborted:
                case JobState::Stopped:
                    say_(print_texts::jobEnded(job, destination_, status));
                    throw Ended{1};
                // An unknown state counts as still going, so one answer without a state does not
                // end the dialogue.
                case JobState::Unknown:
                case JobState::Pending:
                case JobState::Held:
                case JobState::Processing: break;
            }
            if (const auto line = watch.lineFor(print_texts::waiting(
                    job, setup_texts::passName(pass), status, service_.destinationState())))
                say_(*line);
            clock_.pause(pacing_.pollEvery);
            // Looked at right after the pause, which a signal cuts short, so Ctrl-C need not wait
            // out the full interval.
            if (terminationSignal() == SIGINT) {
                service_.cancel(job);
                say_(setup_texts::passCancelled(job));
                throw Ended{kInterrupted};
            }
            checkTermination();
        }
    }

    void goOn(PrintPrompt::Answer answer) {
        switch (answer) {
            case PrintPrompt::Answer::Go: return;
            case PrintPrompt::Answer::Stop: stop(1);
            case PrintPrompt::Answer::Interrupted: stop(kInterrupted);
        }
        // stop() never returns, so the cases above cannot fall through; this one catches a value
        // outside the enumeration.
        stop(1);
    }

    // Returns the choice counted from 0. goOn throws for anything but Go, so the index that comes
    // with a stop is never taken for an answer.
    std::size_t ask(std::size_t question) {
        const setup_texts::SheetQuestion& asked = setup_texts::kQuestions[question];
        const SetupPrompt::Choice choice = prompt_.askChoice(asked.question, asked.choices);
        goOn(choice.answer);
        return choice.index;
    }

    [[noreturn]] void stop(int status) {
        say_(setup_texts::stopped());
        throw Ended{status};
    }

    PrintService& service_;
    SetupPrompt& prompt_;
    PrintClock& clock_;
    const std::function<void(std::string_view)>& say_;
    SheetPacing pacing_;
    std::string destination_;
    DestinationTraits traits_;
};

void sayOnStandardError(std::string_view line) { writeAllTo(STDERR_FILENO, line); }

}  // namespace

LearntProfile learnFromTestSheet(const SetupRequest& request, PrintService& service,
                                 SetupPrompt& prompt, PrintClock& clock,
                                 const std::function<void(std::string_view)>& say,
                                 SheetPacing pacing) {
    return SheetDialogue(service, prompt, clock, say, pacing).run(request);
}

LearntProfile learnFromTestSheet(const SetupRequest& request) {
    // Opened before the print service, so that without a terminal nothing is asked of the service.
    // The optional keeps the try block to the opening alone.
    std::optional<TerminalPrompt> terminal;
    try {
        terminal.emplace();
    } catch (const NoTerminal& missing) {
        sayOnStandardError(setup_texts::noTerminal(missing.systemError));
        return {std::nullopt, 1};
    }
    TerminalPrompt& prompt = *terminal;
    const auto service = openPrintService();
    SystemClock clock;
    const std::function<void(std::string_view)> say = sayOnStandardError;
    return learnFromTestSheet(request, *service, prompt, clock, say);
}

}  // namespace morvane

/*
 * Turns the course of a split into lines on standard error and its end into an exit status. Phases
 * and byte counts go to a progress line, which exists only for a command that is not quiet, on a
 * terminal that can erase. A complete split goes through finished, which words the warnings and
 * the summary; one that was cut short goes through failed, called while its exception is being
 * handled. Both name files through shown and write through say, which erases the progress line
 * first.
 */
#include "cli/command_report.hpp"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "cli/command_outputs.hpp"
#include "cli/command_request.hpp"
#include "cli/output_refusals.hpp"
#include "cli/quoted_names.hpp"
#include "cli/standard_error.hpp"
#include "cli/taken_ranges.hpp"
#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "files/file_failure.hpp"
#include "files/slot_numbers.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

namespace {

// The progress line is redrawn in place and erased with the usual erase-to-line-end sequence; a
// terminal that says it is dumb (or says nothing) may not know it, and gets no progress line.
bool terminalCanErase() {
    const char* terminal = std::getenv("TERM");
    return terminal != nullptr && *terminal != '\0' && std::string_view(terminal) != "dumb";
}

}  // namespace

// The report keeps a reference to the document's name, so the caller's string must outlive it.
CommandReport::CommandReport(const std::string& document, bool quiet)
    : document_(document), quiet_(quiet) {
    if (!quiet && ::isatty(STDERR_FILENO) == 1 && terminalCanErase())
        progress_.emplace([](std::string_view text) { writeAllTo(STDERR_FILENO, text); },
                          ProgressClock::now());
}

// Without a progress line this does nothing, so callers need not ask whether there is one.
void CommandReport::beginPhase(std::optional<std::uint64_t> total) {
    if (progress_) progress_->beginPhase(total, ProgressClock::now());
}

void CommandReport::showProgress(std::uint64_t done) {
    if (progress_) progress_->update(done, ProgressClock::now());
}

void CommandReport::finished(const SplitEnd& end, SplitOutcome* outcome) {
    // Erased here as well as in say, because with an outcome asked for there may be no line to
    // say.
    if (progress_) progress_->erase();
    // Left empty for a form-feed split, which makes the summary leave out the format.
    const std::string_view format =
        end.wholeDocument ? formatShown(end.outcome.format) : std::string_view();
    if (!quiet_ && end.repaired)
        say(complaintLine(shown(document_), "warning: damaged " + std::string(format) +
                                                ", repaired to split it: " + *end.repaired));
    const bool selected = selection_ != nullptr && !selection_->everything();
    const std::uint64_t documentPages = end.outcome.taken.documentPages;
    // Said by the split that begins the sequence, not again by those of later sheets.
    if (!quiet_ && selected && selection_->firstSheet == 0 &&
        rangesCut(selection_->ranges, documentPages))
        say(rangesCutLine(shown(document_), documentPages, pagesAsked(),
                          pageRangesText(takenRanges(selection_->ranges, documentPages))));
    // The warnings above are already out at this point; a caller that prints loses only the
    // summary, and gets its outcome under quiet too.
    if (outcome != nullptr) {
        *outcome = end.outcome;
        return;
    }
    if (quiet_) return;
    SplitCounts counts{end.outcome.pages, end.outcome.padded, format};
    if (selected)
        counts.selection = SelectionCounts{
            documentPages, pageRangesText(takenRanges(selection_->ranges, documentPages)),
            PageSequence(*selection_, documentPages).selectedPages(), selection_->copies};
    const ShownFile odd = shown(outputs_->name(kOddSlot));
    say(summaryLine(shown(document_), odd, shown(outputs_->name(kEvenSlot)), counts));
    if (end.withoutFormFeeds) say(noFormFeedLine(shown(document_), odd));
}

// The text as the user typed it comes first; ranges that came without a text are written out anew.
std::string CommandReport::pagesAsked() const {
    if (!pagesText_.empty() || selection_ == nullptr) return std::string(pagesText_);
    return pageRangesText(selection_->ranges);
}

int CommandReport::failed() noexcept {
    try {
        try {
            // Rethrows the exception being handled, so this may be called only from inside a catch
            // block. The inner try lets what raiseError throws reach the handlers below, which a
            // handler beside them could not do.
            throw;
        } catch (const std::bad_alloc&) {
            raiseError(error::kOutOfMemory);
        }
    } catch (const FileError& failed) {
        const FileFailure& failure = failed.failure();
        say(errorLine(shown(failure.name), failure.error, failure.systemError));
    } catch (const ProgramEnd& end) {
        // A signal ends the command without a line, so the progress line has to be erased here:
        // SIGINT, number 2, gives status 130.
        if (progress_) progress_->erase();
        if (end.way() == ProgramEnd::Way::Signal) return 128 + end.code();
        say(errorLine({}, end.code(), 0));
    } catch (const UnsplittableDocument& refused) {
        say(complaintLine(shown(document_), refused.why + "; " +
                                                (outputs_ != nullptr ? outputs_->remedyFor(refused)
                                                                     : refused.remedy)));
    } catch (const Refusal& refusal) {
        say(complaintLine(refusal.name ? std::optional(shown(*refusal.name)) : std::nullopt,
                          refusal.complaint));
    } catch (...) {
        say(errorLine({}, error::kOutOfMemory, 0));
    }
    return 1;
}

ShownFile CommandReport::shown(const std::string& name) const {
    if (name == kStandardInputName) return ShownFile::called(kStandardInputShown);
    // Empty words mean that the outputs have nothing to add, and the name goes on to the tests
    // below.
    if (outputs_ != nullptr)
        if (const std::string words = outputs_->wordsAfter(name); !words.empty())
            return ShownFile::named(name).with(words);
    // Until nameCopy is called the path is empty, and an empty name must not pass for the copy.
    if (!copyPath_.empty() && name == copyPath_)
        return ShownFile::named(name).with(" (the copy of " +
                                           (document_ == kStandardInputName
                                                ? std::string(kStandardInputShown)
                                                : quotedName(document_)) +
                                           ")");
    return ShownFile::named(name);
}

void CommandReport::say(std::string_view line) {
    if (progress_) progress_->erase();
    writeAllTo(STDERR_FILENO, line);
}

}  // namespace morvane

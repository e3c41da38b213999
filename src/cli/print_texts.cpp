/*
 * Words a print run done in two passes, fronts first and backs once the stack is put back: status
 * and error lines, questions, paper-handling instructions and closing summaries. Every function
 * returns a string and shows nothing itself, so the caller picks the stream and the moment.
 * One-line messages pass through line(), the instructions of putTheStackBack() through wrapped(),
 * and questions end in a space without a line break so that the answer is typed on the same line.
 * Page numbers, counts and stacking come from the SheetPlan; what is known of the printer comes in
 * StackWords, and the overloads without it cover a printer of which nothing is known.
 */
#include "cli/print_texts.hpp"

#include <algorithm>
#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/print_flow.hpp"
#include "cli/printer_reasons.hpp"
#include "cli/quoted_names.hpp"
#include "cli/sheet_plan.hpp"
#include "split/document_formats.hpp"
#include "split/whole_documents.hpp"

namespace morvane::print_texts {

namespace {

// Texts handed to this carry no line end of their own; the functions that return without it add
// their own "\n" where they want one.
std::string line(std::string_view text) { return complaintLine({}, text); }

std::string jobName(int job) { return "job " + std::to_string(job); }

// Only 1 takes the singular, so 0 gives "0 sheets". Functions with a parameter called sheets have
// to reach this one as print_texts::sheets.
std::string sheets(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " sheet" : " sheets");
}

// Each line of the text cut at spaces to fit a terminal of 80 columns.
std::string wrapped(std::string_view text) {
    // Counted in bytes, with two columns left free at the right. A single word longer than this is
    // not cut: it gets a line to itself and runs over.
    constexpr std::size_t kWidth = 78;
    std::string out;
    std::size_t column = 0;
    // One word or one line break is taken in each pass. Breaks already in the text are kept and
    // start the column count again, so callers separate their paragraphs with a plain "\n".
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\n') {
            out += '\n';
            column = 0;
            ++at;
            continue;
        }
        // At the last word the search finds nothing and returns npos, which min() brings down to
        // the end of the text. Where two spaces meet, the word is empty and the pass only adds the
        // second space.
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        // The 1 is the space before the word: at column 72 a word of 5 still fits, 72 + 1 + 5 =
        // 78, and one of 6 goes to the next line. At column 0 there is no break, or an overlong
        // word would leave an empty line before it.
        if (column > 0 && column + 1 + word.size() > kWidth) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // A space is used up here, but a line break is left for the next pass, which has to copy
        // it. An empty word can only stand before a space, so every pass moves on and the loop
        // ends.
        at = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    // The result always ends in a line break, even for an empty text; unended() counts on that.
    return out + "\n";
}

// The words have to read well both after "job 12 (odd pages): " in waiting() and after "was " in
// jobEnded(). There is no default label; Unknown and a value outside the enumeration both reach
// the last return.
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
    // The message wins and the reasons are used only when it is empty. jobEnded() passes an empty
    // message on purpose to get the reasons alone.
    return printableText(message.empty() ? reasons : message);
}

// Why the destination takes no jobs now and the command that mends it; empty when it takes them.
std::string refusalWords(const std::string& named, const DestinationState& state) {
    // The name comes in already quoted, and the remedy is a command that lacks only the
    // destination, which is added at its end. Not accepting is tested before paused, so a
    // destination that is both is told about accepting alone. Callers use the empty result as the
    // sign that nothing stands in the way.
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
    // "-notes.txt" becomes "./-notes.txt", the same file by a path that no longer starts with a
    // dash. Standard input must not come this way, as a lone "-" would turn into the name of a
    // file; backsLater() sorts it out first.
    if (document.starts_with('-')) return "./" + document;
    // A name already in quotes has its dash behind the opening quote, so the "./" goes inside:
    // '-my notes' becomes './-my notes'. substr(1) drops the old quote that the new text replaces.
    if (document.starts_with("'-")) return "'./" + document.substr(1);
    return document;
}

// What becomes of the sheet whose front has no page for its back, where the stack put back
// has it: on top, or at the bottom.
std::string leftoverWords(const SheetPlan& plan, bool onTop) {
    // With an odd number of pages one front has no partner: of 5 pages on 3 sheets, the sheet of
    // page 5. The text opens with a line break so that it stands as its own paragraph when it is
    // joined to the instructions before wrapping. An empty result means that each sheet has a
    // back.
    const auto leftover = plan.leftoverPage();
    if (!leftover) return "";
    const std::string sheet = "\nPage " + std::to_string(plan.shownPage(*leftover)) + "'s sheet" +
                              (onTop ? ", on top," : ", now at the bottom,");
    // This comes before the padded() test because both endings leave the sheet in the stack and
    // differ only in when it goes through.
    if (plan.leftoverFirst())
        return sheet +
               " has no page for its back: leave it there; it goes through first and comes out "
               "with its back blank.";
    // A padded plan gives the even job an empty page for this sheet, so the sheet is fed like the
    // others and the count of sheets and backs agrees.
    if (plan.padded())
        return sheet +
               " has no page for its back: leave it there; it goes through last and comes out "
               "with its back blank.";
    // Here no page is sent for the sheet. Left in the tray, it would be the next paper fed after
    // the backs and take whatever is printed then.
    return sheet +
           " has no page for its back: take it out and keep it aside, or the next thing printed "
           "goes on its back.";
}

std::string stackingName(Stacking stacking) {
    return stacking == Stacking::FaceUp ? "face up" : "face down";
}

std::string otherOption(Stacking stacking) {
    // Gives the opposite of the stacking in use, since it is offered as the way to correct it.
    return stacking == Stacking::FaceUp ? "--face-down" : "--face-up";
}

// Where the stacking came from, when the printer said it.
std::string printerSaid(const SheetPlan& plan, const StackWords& words) {
    // An empty text means that the stacking did not come from the printer, and then nothing is
    // added to the instructions.
    if (words.printerSaid.empty()) return "";
    return wrapped("The printer says it stacks " + stackingName(plan.stacking()) + " (" +
                   printableText(words.printerSaid) + "); give " + otherOption(plan.stacking()) +
                   " if it does not.");
}

}  // namespace

std::string sent(int job, const std::string& destination, std::string_view half) {
    return line(jobName(job) + " (" + std::string(half) + ") is queued on " +
                quotedName(destination));
}

std::string waiting(int job, std::string_view half, const JobStatus& status,
                    const DestinationState& printer) {
    // The parts are joined with "; " in a fixed order: the job's state, the pause, the reasons,
    // the printer's message. A pending job on a paused printer gives "job 12 (odd pages): waiting
    // in the queue; the printer is paused" before the rest.
    std::string text = jobName(job) + " (" + std::string(half) + "): " + stateWords(status.state);
    if (printer.paused) text += "; the printer is paused";
    for (const std::string& reason : reasonsInWords(printer.reasons, printer.paused))
        text += "; " + reason;
    if (!printer.message.empty()) text += "; the printer says: " + printableText(printer.message);
    return line(text);
}

std::string stillWaiting(int job) {
    // The minute is part of the fixed words and is not measured here, so the caller's wait has to
    // agree with it.
    return line(jobName(job) +
                " has not moved for a minute; still waiting (a printer that is off, out of "
                "paper or no longer answering holds it; cancel it with 'cancel " +
                std::to_string(job) + "' or Ctrl-C)");
}

std::string jobEnded(int job, const std::string& destination, const JobStatus& status) {
    std::string text =
        jobName(job) + " on " + quotedName(destination) + " was " + stateWords(status.state);
    // The brackets are added only when there are reasons, so that no empty pair is shown.
    if (const std::string said = why("", status.reasons); !said.empty()) text += " (" + said + ")";
    return line(text + "; nothing more is printed");
}

std::string cancelQuestion(int job) {
    // The capital N marks no as the answer taken by default. The line break in front sets the
    // question apart from what is already on the terminal.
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
    // The half is compared by its text, so callers have to pass kOddPages itself for this ending
    // to appear. After the even job nothing more was due, and the ending is left out.
    if (half == kOddPages) text += "; the even pages are not sent";
    return line(text);
}

std::string stoppedAtThePrompt(int job) {
    return line("stopped: the even pages are not printed (" + jobName(job) + " has the odd pages)");
}

std::string putTheStackBack(const SheetPlan& plan, bool justPrinted) {
    // The instructions for a printer with no known tray side or leading edge: they take it that
    // the stack goes in printed side up with the top edge first. The plan needs at least one
    // sheet, because the last front is looked up at sheets() - 1.
    const bool one = plan.sheets() == 1;
    // Positions in the odd job count from 0, so for 3 sheets this asks for position 2, the front
    // that comes out last and so lies on top of the output stack.
    const std::string top =
        "page " + std::to_string(plan.shownPage(plan.oddJobPage(plan.sheets() - 1)));
    const std::string first = "page " + std::to_string(plan.shownPage(1));
    const std::string stack = one ? "the printed sheet" : "the whole printed stack";
    std::string text = justPrinted ? "Once the printer has finished, take " + stack +
                                         " out of the output tray and "
                                   : "Take " + stack + " as it came out of the output tray and ";
    // With fronts 1, 3, 5 stacked face down, page 1 lies at the bottom; turning the stack over
    // brings it to the top, printed side up. Turning about a side edge keeps the top edge of the
    // pages at the same end, which the next paragraph relies on. Stacked face up, the same fronts
    // already lie printed side up with page 5 on top.
    if (plan.stacking() == Stacking::FaceDown)
        text += "turn it over about its left or right edge, so that " + first +
                " is on top, printed side up.";
    else
        text += "keep it as it lies, printed side up, " + top + " on top.";
    text += std::string("\nPut it in the paper tray printed side up, so that the printer prints ") +
            (one ? "the blank side" : "the blank sides") +
            " underneath, the top edge of the pages going in first, as the blank paper did.";
    // Going through first and lying on top are taken as the same thing here. The version with
    // StackWords goes by whether the stack was turned instead.
    return wrapped(text + leftoverWords(plan, plan.leftoverFirst()));
}

std::string turnTheStack(std::optional<int> job, const SheetPlan& plan) {
    return turnTheStack(job, plan, StackWords{});
}

std::string feedTheOtherEdge() {
    // The text corrects instructions "said below", so it has to be shown before those of
    // turnTheStack() or beforeTheBacks().
    return "\nThe backs must be turned to come out the right way up, and the pages of a form-feed "
           "document cannot be turned in the job: when you put the stack back, turn it end to end "
           "as well, so that the bottom edge of the pages goes in first, not the top edge as said "
           "below.\n";
}

std::string theAnswers() {
    return "Answer with Enter to print the backs, or q and Enter to stop: ";
}

std::string beforeTheBacks(const SheetPlan& plan) { return beforeTheBacks(plan, StackWords{}); }

std::string summary(const PrintedHalves& halves, const SheetPlan& plan,
                    const std::string& destination, std::optional<int> oddJob,
                    std::optional<int> evenJob) {
    std::string text = halves.document + ": ";
    // A format without a name to show adds neither the name nor its comma.
    if (const std::string_view shown = formatShown(halves.format); !shown.empty())
        text.append(shown) += ", ";
    text += pageCount(halves.pages) + ", ";
    if (halves.sending == FormFeedSending::MadePdf) text += "made into a PDF, ";
    if (halves.sending == FormFeedSending::BytesAsked) text += "their bytes as they are, ";
    // The empty page is named apart from the document's pages: 5 pages in a padded plan give "2
    // and an empty one", not 3.
    const std::string backs =
        std::to_string(plan.backPages()) + (plan.padded() ? " and an empty one" : "");
    if (oddJob && evenJob)
        return text + std::to_string(plan.oddJobPages()) + " sent to " + quotedName(destination) +
               " as " + jobName(*oddJob) + ", " + backs + " as " + jobName(*evenJob) + "\n";
    // With only an odd job, the even job's page count tells a document that has nothing for the
    // backs from a run that left its even pages unsent.
    if (oddJob)
        return text + std::to_string(plan.oddJobPages()) + " sent to " + quotedName(destination) +
               " as " + jobName(*oddJob) +
               (plan.evenJobPages() == 0 ? ", none for the backs" : ", the odd pages alone") + "\n";
    if (evenJob)
        return text + backs + " sent to " + quotedName(destination) + " as " + jobName(*evenJob) +
               ", the even pages alone\n";
    // With neither job the words speak of even pages, so they suit only a run that was to print
    // the backs and found none.
    return text + "no even pages, nothing printed\n";
}

std::string noPages(const PrintedHalves& halves) {
    if (halves.format == DocumentFormat::FormFeed)
        return halves.document + ": no pages, nothing printed\n";
    return line(halves.document + ": the " + std::string(formatShown(halves.format)) +
                " has no pages; nothing printed");
}

std::string refusal(const std::string& destination, const DestinationState& state) {
    const std::string words = refusalWords(quotedName(destination), state);
    // The empty text is returned as it is and not put through line(), so that the caller can test
    // for it.
    return words.empty() ? "" : line(words);
}

std::string failure(const PrintFailure& failure) {
    // Detail and remedy may hold words from outside the program, so both are made printable once,
    // before any case uses them.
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
    // Reached by a kind that has no case above; the detail is then all that is said.
    return line(detail);
}

std::string backsRefused(const std::string& destination, const DestinationState& state,
                         const PrintFailure& failure) {
    const std::string named = quotedName(destination);
    std::string words = refusalWords(named, state);
    // The state is asked after the refusal and may show nothing wrong by then; the words of the
    // refusal itself are used in that case. "them" refers to the even pages named at the start of
    // the line below.
    if (words.empty()) words = named + " refused them (" + printableText(failure.detail) + ")";
    return line("the even pages are not printed on the backs: " + words);
}

std::string backsLater(const std::string& destination, Stacking stacking,
                       const std::string& document) {
    const bool fromInput = document == kStandardInputShown;
    // The stacking is written out as an option, so the later run goes by the one used for these
    // fronts. A document read from standard input has no name to repeat, so DOCUMENT stands where
    // the user puts a file.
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

std::string putTheStackBack(const SheetPlan& plan, bool justPrinted, const StackWords& words) {
    // One known fact is enough for the fuller instructions; the one that is missing falls back to
    // what the shorter version takes for granted, printed side up or top edge first.
    if (!words.trayFace && !words.leadingEdge) return putTheStackBack(plan, justPrinted);
    const bool one = plan.sheets() == 1;
    const std::string stack = one ? "the printed sheet" : "the whole printed stack";
    // Face up, the stack comes out printed side up; face down, printed side down. Turned over,
    // what was on top is at the bottom.
    const bool cameUp = plan.stacking() == Stacking::FaceUp;
    const bool goesUp = words.trayFace ? *words.trayFace == TrayFace::PrintedSideUp : true;
    // The stack is turned only when the side it came out on differs from the side the tray wants.
    // Face down into a tray that takes it printed side down needs no turn, and face down into a
    // printed-side-up tray needs one.
    const bool turned = cameUp != goesUp;
    std::string text = justPrinted ? "Once the printer has finished, take " + stack +
                                         " out of the output tray and "
                                   : "Take " + stack + " as it came out of the output tray and ";
    const std::string top =
        "page " + std::to_string(plan.shownPage(plan.oddJobPage(plan.sheets() - 1)));
    const std::string first = "page " + std::to_string(plan.shownPage(1));
    // A turned stack has its first front on top, an untouched one the front that came out last:
    // page 1 or page 5 for fronts sent as 1, 3, 5.
    text += turned ? "turn it over, so that " + first + " is on top."
                   : "keep it as it lies, " + top + " on top.";
    text += std::string("\nPut ") + (one ? "the sheet" : "the stack") + " back in the paper tray " +
            (goesUp ? "printed side up" : "printed side down");
    // The edge is spoken of only once the side is settled. An unknown edge is described by the way
    // the blank paper lay, which the user can repeat without knowing the printer.
    if (words.leadingEdge)
        text += std::string(", the ") +
                (*words.leadingEdge == LeadingEdge::Top ? "top" : "bottom") +
                " edge towards the printer.";
    else
        text += ", the top edge of the pages going in first, as the blank paper did.";
    // The sheet without a back is taken to be the last front, so it stays on top of an untouched
    // stack and is at the bottom of a turned one.
    return wrapped(text + leftoverWords(plan, !turned));
}

std::string turnTheStack(std::optional<int> job, const SheetPlan& plan, const StackWords& words) {
    const std::uint64_t fronts = plan.oddJobPages();
    std::string text = std::string("\nThe odd ") + (fronts == 1 ? "page is" : "pages are") +
                       " sent: " + (job ? jobName(*job) + ", " : "") + pageCount(fronts) + " on " +
                       sheets(plan.sheets()) + ".\n";
    // True, because the fronts may still be coming out; the user is told to wait for the printer
    // before taking the stack.
    text += putTheStackBack(plan, true, words);
    text += printerSaid(plan, words);
    const std::uint64_t backs = plan.backPages();
    // A single back is page 2, whether the document has 2 pages or 3, so it can be named by its
    // number. More backs are given as a count.
    text += "Press Enter to print " +
            (backs == 1 ? "page " + std::to_string(plan.shownPage(2)) + " on the back"
                        : "the " + pageCount(backs) + " on the backs") +
            ", or q and Enter to stop: ";
    return text;
}

std::string beforeTheBacks(const SheetPlan& plan, const StackWords& words) {
    const std::string fronts =
        plan.sheets() == 1 ? "back of page " + std::to_string(plan.shownPage(1)) + "'s sheet"
                           : "backs of the " + sheets(plan.sheets()) + " of odd pages";
    // False, because these fronts were printed in an earlier run and there is no printer to wait
    // for. The wrapped instructions end the last line, so none is added.
    return "\nThe even pages go now onto the " + fronts +
           " printed before, which must be in the paper tray, put back like this:\n" +
           putTheStackBack(plan, false, words) + printerSaid(plan, words);
}

std::string teachIt(const std::string& destination) {
    // Face down is written into the text and not taken from a StackingChoice, so the words have to
    // change with the stacking used when nothing is known.
    return line("nothing is known yet of how " + quotedName(destination) +
                " stacks and feeds paper, so it is taken to stack face down; to teach it, run "
                "morvane --setup -d " +
                quotedName(destination) + ", which prints a test sheet and asks what it shows");
}

std::string stackingShown(const StackingChoice& choice, const std::string& destination) {
    const std::string named = quotedName(destination);
    std::string text = "Stacking: " + stackingName(choice.stacking) + ", ";
    // Each source finishes the sentence begun above; a new one needs its own case, or the line
    // would stop after the comma.
    switch (choice.source) {
        case StackingSource::Option:
            text += "as " +
                    std::string(choice.stacking == Stacking::FaceUp ? "--face-up" : "--face-down") +
                    " asks";
            break;
        case StackingSource::Profile:
            text += "as the profile of " + named + " says (morvane --setup --show -d " + named +
                    " shows it)";
            break;
        case StackingSource::Printer:
            text += "as " + named + " says (" + printableText(choice.words.printerSaid) + ")";
            break;
        case StackingSource::Default:
            text +=
                "as nothing is known of " + named + " (morvane --setup -d " + named + " learns it)";
            break;
    }
    // Independent of the source, so it can follow any of the endings above.
    if (choice.rotateBacks) text += "; the backs turned 180 degrees";
    return text + "\n";
}

namespace {

// Wrapped, without the line's end, for words that something else follows on the terminal.
std::string unended(std::string_view text) {
    std::string lines = wrapped(text);
    // wrapped() always ends in a line break, so there is a character to remove even for an empty
    // text.
    lines.pop_back();
    return lines;
}

std::string sheetsFromTo(std::uint64_t first, std::uint64_t last) {
    return first == last ? "sheet " + std::to_string(first)
                         : "sheets " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

std::string batchHeading(std::uint64_t batch, std::uint64_t batches, std::uint64_t firstSheet,
                         std::uint64_t lastSheet) {
    // There is no line end, because the text of turnTheStack() that comes after it opens with one.
    return "\nBatch " + std::to_string(batch) + " of " + std::to_string(batches) + ", " +
           sheetsFromTo(firstSheet, lastSheet) + ".";
}

std::string againHeading(std::uint64_t firstSheet, std::uint64_t lastSheet) {
    return unended("\nAgain " + sheetsFromTo(firstSheet, lastSheet) +
                   ": set the spoiled sheets aside; the fronts just printed take their place.");
}

std::string batchSuggestion(std::uint64_t sheets, int capacity) {
    // The tray's capacity is also the batch size offered: for 250 sheets and a tray of 100 the
    // text suggests --batch=100.
    const std::string holds = std::to_string(capacity);
    return unended("\nThis run has " + std::to_string(sheets) +
                   " sheets and the printer's tray holds " + holds + ": --batch=" + holds +
                   " prints it in batches that fit.");
}

std::string sheetsQuestion(std::uint64_t firstSheet, std::uint64_t lastSheet) {
    // The space is added after unended(), since wrapping drops one at the end of the text and the
    // answer would stick to the colon. Both sheet numbers are answers that count.
    return unended(
               "\nDid every sheet come out right? Press Enter if so, or type the number of the "
               "first spoiled sheet (" +
               std::to_string(firstSheet) + " to " + std::to_string(lastSheet) +
               ") and Enter to print it and those after it again, or q and Enter to stop:") +
           " ";
}

std::string theSheetsAnswers(std::uint64_t firstSheet, std::uint64_t lastSheet) {
    return "Answer with Enter, a sheet from " + std::to_string(firstSheet) + " to " +
           std::to_string(lastSheet) + " and Enter, or q and Enter to stop: ";
}

std::string stoppedAfterTheBacks(std::uint64_t firstSheet, std::uint64_t lastSheet) {
    return line("stopped after the backs of " + sheetsFromTo(firstSheet, lastSheet));
}

std::string stoppedBeforeTheBacks(std::uint64_t firstSheet, std::uint64_t lastSheet) {
    return line("stopped: the backs of " + sheetsFromTo(firstSheet, lastSheet) +
                " are not printed");
}

std::string sentHeld(int job, const std::string& destination) {
    return line(jobName(job) + " (even pages) is queued on " + quotedName(destination) +
                ", held until the stack is back");
}

std::string heldCancelled(int job) {
    return line(jobName(job) + " (even pages) cancelled before it printed anything");
}

std::string resumeLater(const std::string& document) {
    return line("to go on later from where it stopped: morvane --print --resume " +
                documentArgument(document));
}

std::string runSummary(const PrintedHalves& halves, const std::string& destination,
                       const std::vector<int>& jobs, std::uint64_t sheets,
                       std::uint64_t reprinted) {
    std::string text = halves.document + ": ";
    if (const std::string_view shown = formatShown(halves.format); !shown.empty())
        text.append(shown) += ", ";
    // The qualified name is needed because the parameter sheets hides the function.
    text += print_texts::sheets(sheets) + " printed on " + quotedName(destination);
    // Up to four jobs are named one by one, with " and " before the last: "job 11, job 12 and job
    // 13". The list needs at least one job, or the sentence ends after "as".
    if (jobs.size() <= 4) {
        text += " as ";
        for (std::size_t at = 0; at < jobs.size(); ++at)
            text += (at == 0 ? "" : at + 1 == jobs.size() ? " and " : ", ") + jobName(jobs[at]);
    } else {
        // Rounded up, so that an odd job without its even one counts as a pair: 5 jobs make 3
        // pairs, as 6 do. The range takes the first and last entries as they stand, so the jobs
        // have to be in the order they were sent.
        text += " in " + std::to_string((jobs.size() + 1) / 2) + " pairs of jobs, " +
                jobName(jobs.front()) + " to " + std::to_string(jobs.back());
    }
    // The sheets printed again are spoken of as part of the total above, not as an addition to it.
    if (reprinted > 0) text += "; " + print_texts::sheets(reprinted) + " of them printed again";
    return text + "\n";
}

}  // namespace morvane::print_texts

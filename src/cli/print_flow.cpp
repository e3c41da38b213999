#include "cli/print_flow.hpp"

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "cli/job_watch.hpp"
#include "cli/print_texts.hpp"
#include "cli/sheet_plan.hpp"
#include "errors/termination.hpp"

namespace morvane {

namespace {

constexpr int kInterrupted = 128 + SIGINT;

// How a job ended when it did not end in the printer, and the status the program ends with.
struct JobLost {
    std::string line;
    int status = 1;
};

// Sheets a + b, kept at the open end rather than wrapped past it.
std::uint64_t sheetsAfter(std::uint64_t from, std::uint64_t count) {
    return count >= kToTheEnd - from ? kToTheEnd : from + count;
}

// The run's sheets, as the first window's split counted them; halves made without a selection
// are the whole run themselves.
std::uint64_t sheetsOfRun(const PrintedHalves& halves) {
    if (halves.taken.wholeSequence > 0) return (halves.taken.wholeSequence + 1) / 2;
    return halves.selection.firstSheet + (halves.pages + 1) / 2;
}

class Printing {
public:
    Printing(RunWindows& windows, const PrintSetting& setting, PrintService& service,
             PrintPrompt& prompt, PrintClock& clock, RunRecord* record,
             const std::function<void(std::string_view)>& say)
        : windows_(windows),
          setting_(setting),
          service_(service),
          prompt_(prompt),
          clock_(clock),
          record_(record),
          say_(say) {}

    int run() {
        try {
            const RunProgress& from = setting_.from;
            const bool frontsOut = from.frontsUntil > from.sheetsDone;
            batch_ = setting_.batchSheets == 0 ? kToTheEnd : setting_.batchSheets;
            auto [first, end] = firstWindow(setting_);
            const PrintedHalves* halves = &windows_.halvesOf(first, end);
            described_ = *halves;
            if (const auto status = withoutPages(*halves, setting_, say_)) return *status;
            total_ = sheetsOfRun(*halves);
            // A run of one page has no backs, and no question; a window of one page within a
            // longer run is one of its batches.
            if (setting_.only ||
                (first == 0 && end >= total_ && planOf(*halves, setting_).evenJobPages() == 0))
                return alone(*halves);
            for (bool fronts = !frontsOut; first < total_; fronts = true) {
                end = std::min(end, total_);
                if (halves == nullptr) halves = &windows_.halvesOf(first, end);
                if (const int status = printSheets(*halves, first, end, fronts); status != 0)
                    return status;
                halves = nullptr;
                first = end;
                end = sheetsAfter(first, batch_);
            }
            if (record_ != nullptr) record_->finished();
            tell(jobs_.size() == 2 && windowsMade_ == 1
                     ? print_texts::summary(described_, planOf(described_, setting_),
                                            setting_.destination, jobs_[0], jobs_[1])
                     : print_texts::runSummary(described_, setting_.destination, jobs_,
                                               total_ - from.sheetsDone, reprinted_));
            return 0;
        } catch (const JobLost& lost) {
            say_(lost.line);
            return lost.status;
        } catch (const WindowFailed& failed) {
            return failed.status;
        }
    }

private:
    // One half alone, or a document of one page: its job, and no question afterwards.
    int alone(const PrintedHalves& halves) {
        const SheetPlan plan = planOf(halves, setting_);
        const bool fronts = setting_.only != PrintHalf::Even;
        const bool backs = setting_.only != PrintHalf::Odd && plan.evenJobPages() > 0;
        std::optional<int> oddJob;
        std::optional<int> evenJob;
        if (fronts) {
            oddJob = send(halves, halves.odd, print_texts::kOddPages, false);
            if (const int status = waitFor(*oddJob, print_texts::kOddPages); status != 0)
                return status;
        }
        if (backs) {
            tell((halves.backsTurnedByHand ? print_texts::feedTheOtherEdge() : std::string()) +
                 print_texts::beforeTheBacks(plan, setting_.words));
            evenJob = sendTheBacks(halves);
            if (const int status = waitFor(*evenJob, print_texts::kEvenPages); status != 0)
                return status;
        }
        if (record_ != nullptr) record_->finished();
        tell(print_texts::summary(halves, plan, setting_.destination, oddJob, evenJob));
        return 0;
    }

    // The sheets [first, end): their fronts (unless they are out already), the question to put
    // the stack back, their backs, and the question whether every sheet came out right, again
    // from a spoiled one for as long as one is named.
    int printSheets(const PrintedHalves& made, std::uint64_t first, std::uint64_t end,
                    bool fronts) {
        const PrintedHalves* halves = &made;
        ++windowsMade_;
        for (bool again = false;; again = true) {
            first_ = first;
            end_ = end;
            const SheetPlan plan = planOf(*halves, setting_);
            std::optional<int> oddJob;
            std::optional<int> heldJob;
            if (fronts) {
                oddJob = send(*halves, halves->odd, print_texts::kOddPages, false);
                jobs_.push_back(*oddJob);
                if (const int status = waitFor(*oddJob, print_texts::kOddPages); status != 0)
                    return status;
                progressed({first, end});
            }
            if (plan.evenJobPages() == 0) {
                progressed({end, end});
                return 0;
            }
            if (fronts) heldJob = sendHeld(*halves);
            if (const int status =
                    putTheStackBack(*halves, plan, oddJob, heldJob, heading(first, end, again));
                status != 0)
                return status;
            const int evenJob = heldJob ? *heldJob : sendTheBacks(*halves);
            if (heldJob) service_.release(*heldJob);
            jobs_.push_back(evenJob);
            if (const int status = waitFor(evenJob, print_texts::kEvenPages); status != 0)
                return status;
            // The backs are out: a run taken up never prints them again on these sheets.
            progressed({end, end});
            const PrintPrompt::SheetsAnswer answer =
                prompt_.askAboutSheets(print_texts::sheetsQuestion(first + 1, end), first + 1, end);
            switch (answer.answer) {
                case PrintPrompt::Answer::Go: break;
                case PrintPrompt::Answer::Stop: say_(stoppedAfterTheBacks(first, end)); return 1;
                case PrintPrompt::Answer::Interrupted:
                    say_(stoppedAfterTheBacks(first, end));
                    return kInterrupted;
            }
            if (!answer.spoiled) return 0;
            first = *answer.spoiled - 1;
            reprinted_ += end - first;
            progressed({first, first});
            halves = &windows_.halvesOf(first, end);
            fronts = true;
        }
    }

    // What the put-back question says first: which batch, or which sheets go through again; and
    // once, when the tray holds fewer sheets than the run, the batch size for next time.
    std::string heading(std::uint64_t first, std::uint64_t end, bool again) {
        std::string text;
        if (again) {
            text = print_texts::againHeading(first + 1, end);
        } else if (batch_ < total_) {
            text = print_texts::batchHeading(first / batch_ + 1, (total_ + batch_ - 1) / batch_,
                                             first + 1, end);
        }
        if (!suggested_ && setting_.batchSheets == 0 && setting_.trayCapacity > 0 &&
            static_cast<std::uint64_t>(setting_.trayCapacity) < total_) {
            suggested_ = true;
            text += print_texts::batchSuggestion(total_, setting_.trayCapacity);
        }
        return text;
    }

    // The question once the fronts are printed (or, for a run taken up, were printed before).
    // Stopping there cancels the backs held for it.
    int putTheStackBack(const PrintedHalves& halves, const SheetPlan& plan,
                        std::optional<int> oddJob, std::optional<int> heldJob,
                        const std::string& heading) {
        const std::string byHand =
            halves.backsTurnedByHand ? print_texts::feedTheOtherEdge() : std::string();
        const std::string question =
            heading + byHand + print_texts::turnTheStack(oddJob, plan, setting_.words);
        PrintPrompt::Answer answer = PrintPrompt::Answer::Stop;
        try {
            answer = prompt_.askToGoOn(question);
        } catch (...) {
            // Ended by a signal there, the program leaves no job held on the server for ever.
            if (heldJob) cancelHeld(*heldJob);
            throw;
        }
        if (answer == PrintPrompt::Answer::Go) return 0;
        if (heldJob) cancelHeld(*heldJob);
        const std::string stopped = oddJob ? print_texts::stoppedAtThePrompt(*oddJob)
                                           : print_texts::stoppedBeforeTheBacks(first_ + 1, end_);
        say_(stopped + later());
        return answer == PrintPrompt::Answer::Interrupted ? kInterrupted : 1;
    }

    void cancelHeld(int job) {
        try {
            service_.cancel(job);
            say_(print_texts::heldCancelled(job));
        } catch (const PrintError&) {
            // Never released, it prints nothing; the queue's own words add nothing here.
        }
    }

    void progressed(RunProgress now) {
        now.sheets = total_;
        if (record_ != nullptr) record_->progressed(now);
    }

    // A signal that comes while the pages are being sent stops the upload within a piece: the
    // job is cancelled and nothing more is sent. Ctrl-C ends with its own line; any other signal
    // ends the program as it does anywhere.
    int send(const PrintedHalves& halves, int fd, std::string_view half, bool held) {
        int job = 0;
        const std::string title = halves.title + " (" + std::string(half) + ")";
        const auto interrupted = [] { return terminationSignal() != 0; };
        try {
            job = held ? service_.submitHeld(title, jobType(halves), fd, interrupted)
                       : service_.submit(title, jobType(halves), fd, interrupted);
        } catch (const PrintError& failed) {
            if (failed.failure().kind != PrintFailure::Kind::Interrupted) throw;
            if (terminationSignal() != SIGINT) checkTermination();
            // Nothing of an even job stopped so reached the printer: the backs can be printed
            // alone later.
            throw JobLost{print_texts::failure(failed.failure()) +
                              (half == print_texts::kEvenPages ? later() : resumeAdvice()),
                          kInterrupted};
        }
        tell(held ? print_texts::sentHeld(job, setting_.destination)
                  : print_texts::sent(job, setting_.destination, half));
        return job;
    }

    // The backs sent as soon as the fronts are out, held by the server until the stack is back,
    // so that they are processed meanwhile. A server that does not hold jobs gets them at Enter.
    std::optional<int> sendHeld(const PrintedHalves& halves) {
        if (holdRefused_) return std::nullopt;
        try {
            return send(halves, halves.even, print_texts::kEvenPages, true);
        } catch (const PrintError& failed) {
            if (failed.failure().kind != PrintFailure::Kind::Refused) throw;
            holdRefused_ = true;
            return std::nullopt;
        }
    }

    // The fronts are out when the even job is refused (the queue stopped taking jobs meanwhile):
    // the user must know the backs were not printed, why, and how to print them alone.
    int sendTheBacks(const PrintedHalves& halves) {
        try {
            return send(halves, halves.even, print_texts::kEvenPages, false);
        } catch (const PrintError& failed) {
            if (failed.failure().kind != PrintFailure::Kind::Refused) throw;
            DestinationState state;
            try {
                state = service_.destinationState();
            } catch (const PrintError&) {
                // The service's own words for the refusal are all there is to go by.
            }
            throw JobLost{print_texts::backsRefused(setting_.destination, state, failed.failure()) +
                          later()};
        }
    }

    // How to go on after a stop within the sheets being printed: from the run's record when it
    // is kept, else, when those are the whole run, by the backs alone.
    std::string later() const {
        if (const std::string resume = resumeAdvice(); !resume.empty()) return resume;
        if (first_ == 0 && end_ >= total_)
            return print_texts::backsLater(setting_.destination, setting_.stacking,
                                           described_.document);
        return "";
    }

    // A stop once the backs are printed: the run goes on from the next batch, if there is one;
    // after the last there is nothing left to take up.
    std::string stoppedAfterTheBacks(std::uint64_t first, std::uint64_t end) {
        if (end >= total_ && record_ != nullptr) record_->finished();
        return print_texts::stoppedAfterTheBacks(first + 1, end) +
               (end >= total_ ? std::string() : resumeAdvice());
    }

    // Where the run's record is kept, how to take it up after any stop.
    std::string resumeAdvice() const {
        if (record_ == nullptr || !record_->kept()) return "";
        return print_texts::resumeLater(described_.document);
    }

    // Until the job is completed: the printer has taken its data. Every change of its state, or
    // of what the printer says, is told; a job that stays as it is for long is never cancelled
    // on a timer, only said to be waiting, since a printer that stopped answering may yet come
    // back.
    int waitFor(int job, std::string_view half) {
        JobWatch watch(job, clock_, setting_.patience);
        for (;;) {
            const JobStatus status = service_.jobStatus(job);
            switch (status.state) {
                case JobState::Completed: return 0;
                case JobState::Canceled:
                case JobState::Aborted:
                case JobState::Stopped:
                    throw JobLost{print_texts::jobEnded(job, setting_.destination, status) +
                                  resumeAdvice()};
                case JobState::Unknown:
                case JobState::Pending:
                case JobState::Held:
                case JobState::Processing: break;
            }
            if (const auto line = watch.lineFor(
                    print_texts::waiting(job, half, status, service_.destinationState())))
                tell(*line);
            clock_.pause(setting_.pollEvery);
            if (terminationSignal() == SIGINT) {
                if (const std::optional<int> ended = offerToCancel(job, half)) return *ended;
            }
            checkTermination();
        }
    }

    // Ctrl-C while a job waits asks whether to cancel it; a second Ctrl-C there means yes. The
    // first is forgotten before asking, so that the second is seen as one of its own.
    std::optional<int> offerToCancel(int job, std::string_view half) {
        forgetInterrupt();
        if (prompt_.askYesOrNo(print_texts::cancelQuestion(job)) == PrintPrompt::Reply::No) {
            say_(print_texts::keepingJob(job));
            return std::nullopt;
        }
        try {
            service_.cancel(job);
        } catch (const PrintError&) {
            // The job may have reached the printer while the question was shown; its state says
            // so more surely than the service's words for the refusal.
            if (service_.jobStatus(job).state != JobState::Completed) throw;
            say_(print_texts::printedBeforeCancel(job, half) + resumeAdvice());
            return kInterrupted;
        }
        say_(print_texts::cancelled(job) + resumeAdvice());
        return kInterrupted;
    }

    // For progress that --quiet may hide. Stops, cancellations and lost jobs go to say_ directly
    // and are shown regardless.
    void tell(const std::string& line) {
        if (!setting_.quiet) say_(line);
    }

    RunWindows& windows_;
    const PrintSetting& setting_;
    PrintService& service_;
    PrintPrompt& prompt_;
    PrintClock& clock_;
    RunRecord* record_;
    const std::function<void(std::string_view)>& say_;
    PrintedHalves described_;  // the first window's, for the lines about the document
    std::uint64_t total_ = 0;
    std::uint64_t first_ = 0;  // the sheets being printed now: [first_, end_)
    std::uint64_t end_ = kToTheEnd;
    std::uint64_t batch_ = kToTheEnd;
    std::vector<int> jobs_;  // every job sent, in order
    std::uint64_t windowsMade_ = 0;
    std::uint64_t reprinted_ = 0;  // sheets printed again
    bool holdRefused_ = false;
    bool suggested_ = false;
};

}  // namespace

SheetWindow firstWindow(const PrintSetting& setting) {
    const RunProgress& from = setting.from;
    if (from.frontsUntil > from.sheetsDone) return {from.sheetsDone, from.frontsUntil};
    return {from.sheetsDone, setting.batchSheets == 0
                                 ? kToTheEnd
                                 : sheetsAfter(from.sheetsDone, setting.batchSheets)};
}

std::optional<int> withoutPages(const PrintedHalves& halves, const PrintSetting& setting,
                                const std::function<void(std::string_view)>& say) {
    if (halves.pages > 0) return std::nullopt;
    // An empty form-feed file is a document of no pages; a PDF or PostScript one without a page
    // is a document that went wrong.
    if (halves.format != DocumentFormat::FormFeed) {
        say(print_texts::noPages(halves));
        return 1;
    }
    if (!setting.quiet) say(print_texts::noPages(halves));
    return 0;
}

SheetPlan planOf(const PrintedHalves& halves, const PrintSetting& setting) {
    SheetPlan plan(halves.pages, setting.stacking, halves.padded);
    if (!halves.selection.everything())
        plan.nameByDocument(PageSequence(halves.selection, halves.taken.documentPages));
    return plan;
}

std::string_view jobType(const PrintedHalves& halves) {
    if (halves.sending == FormFeedSending::MadePdf) return formatRow(DocumentFormat::Pdf).printedAs;
    return formatRow(halves.format).printedAs;
}

int printRun(RunWindows& windows, const PrintSetting& setting, PrintService& service,
             PrintPrompt& prompt, PrintClock& clock, RunRecord* record,
             const std::function<void(std::string_view)>& say) {
    return Printing(windows, setting, service, prompt, clock, record, say).run();
}

std::string refusalOf(const std::string& destination, const DestinationState& state) {
    return print_texts::refusal(destination, state);
}

}  // namespace morvane

#include "cli/print_flow.hpp"

#include <csignal>
#include <optional>
#include <string>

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

class Printing {
public:
    Printing(const PrintedHalves& halves, const PrintSetting& setting, PrintService& service,
             PrintPrompt& prompt, PrintClock& clock,
             const std::function<void(std::string_view)>& say)
        : halves_(halves),
          setting_(setting),
          service_(service),
          prompt_(prompt),
          clock_(clock),
          say_(say) {}

    int run() {
        const SheetPlan plan = planOf(halves_, setting_);
        if (const auto status = withoutPages(halves_, setting_, say_)) return *status;
        const bool fronts = setting_.only != PrintHalf::Even;
        const bool backs = setting_.only != PrintHalf::Odd && plan.evenJobPages() > 0;
        std::optional<int> oddJob;
        std::optional<int> evenJob;
        try {
            if (fronts) {
                oddJob = send(halves_.odd, print_texts::kOddPages);
                if (const int status = waitFor(*oddJob, print_texts::kOddPages); status != 0)
                    return status;
            }
            if (backs) {
                if (const int status = putTheStackBack(plan, oddJob); status != 0) return status;
                evenJob = sendTheBacks();
                if (const int status = waitFor(*evenJob, print_texts::kEvenPages); status != 0)
                    return status;
            }
            tell(print_texts::summary(halves_, plan, setting_.destination, oddJob, evenJob));
            return 0;
        } catch (const JobLost& lost) {
            say_(lost.line);
            return lost.status;
        }
    }

private:
    // Between the halves: the question once the fronts are printed; for the backs alone, the
    // same instructions told, with nothing to answer.
    int putTheStackBack(const SheetPlan& plan, std::optional<int> oddJob) {
        const std::string byHand =
            halves_.backsTurnedByHand ? print_texts::feedTheOtherEdge() : std::string();
        if (!oddJob) {
            tell(byHand + print_texts::beforeTheBacks(plan, setting_.words));
            return 0;
        }
        switch (
            prompt_.askToGoOn(byHand + print_texts::turnTheStack(oddJob, plan, setting_.words))) {
            case PrintPrompt::Answer::Go: return 0;
            case PrintPrompt::Answer::Stop:
                say_(print_texts::stoppedAtThePrompt(*oddJob) + backsLater());
                return 1;
            case PrintPrompt::Answer::Interrupted:
                say_(print_texts::stoppedAtThePrompt(*oddJob) + backsLater());
                return kInterrupted;
        }
        return 1;
    }

    // A signal that comes while the pages are being sent stops the upload within a piece: the
    // job is cancelled and nothing more is sent. Ctrl-C ends with its own line; any other signal
    // ends the program as it does anywhere.
    int send(int fd, std::string_view half) {
        int job = 0;
        try {
            job = service_.submit(halves_.title + " (" + std::string(half) + ")", jobType(halves_),
                                  fd, [] { return terminationSignal() != 0; });
        } catch (const PrintError& failed) {
            if (failed.failure().kind != PrintFailure::Kind::Interrupted) throw;
            if (terminationSignal() != SIGINT) checkTermination();
            // Nothing of an even job stopped so reached the printer: the backs can be printed
            // alone later.
            throw JobLost{print_texts::failure(failed.failure()) +
                              (half == print_texts::kEvenPages ? backsLater() : ""),
                          kInterrupted};
        }
        tell(print_texts::sent(job, setting_.destination, half));
        return job;
    }

    // The fronts are out when the even job is refused (the queue stopped taking jobs meanwhile):
    // the user must know the backs were not printed, why, and how to print them alone.
    int sendTheBacks() {
        try {
            return send(halves_.even, print_texts::kEvenPages);
        } catch (const PrintError& failed) {
            if (failed.failure().kind != PrintFailure::Kind::Refused) throw;
            DestinationState state;
            try {
                state = service_.destinationState();
            } catch (const PrintError&) {
                // The service's own words for the refusal are all there is to go by.
            }
            throw JobLost{print_texts::backsRefused(setting_.destination, state, failed.failure()) +
                          backsLater()};
        }
    }

    std::string backsLater() const {
        return print_texts::backsLater(setting_.destination, setting_.stacking, halves_.document);
    }

    // Until the job is completed: the printer has taken its data. Every change of its state is
    // told; a job that stays as it is for long is never cancelled on a timer, only said to be
    // waiting, since a printer that stopped answering may yet come back.
    int waitFor(int job, std::string_view half) {
        JobWatch watch(job, clock_, setting_.patience);
        for (;;) {
            const JobStatus status = service_.jobStatus(job);
            switch (status.state) {
                case JobState::Completed: return 0;
                case JobState::Canceled:
                case JobState::Aborted:
                case JobState::Stopped:
                    throw JobLost{print_texts::jobEnded(job, setting_.destination, status)};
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
            say_(print_texts::printedBeforeCancel(job, half));
            return kInterrupted;
        }
        say_(print_texts::cancelled(job));
        return kInterrupted;
    }

    void tell(const std::string& line) {
        if (!setting_.quiet) say_(line);
    }

    const PrintedHalves& halves_;
    const PrintSetting& setting_;
    PrintService& service_;
    PrintPrompt& prompt_;
    PrintClock& clock_;
    const std::function<void(std::string_view)>& say_;
};

}  // namespace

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
    return SheetPlan(halves.pages, setting.stacking, halves.padded);
}

std::string_view jobType(const PrintedHalves& halves) {
    if (halves.sending == FormFeedSending::MadePdf) return formatRow(DocumentFormat::Pdf).printedAs;
    return formatRow(halves.format).printedAs;
}

int printHalves(const PrintedHalves& halves, const PrintSetting& setting, PrintService& service,
                PrintPrompt& prompt, PrintClock& clock,
                const std::function<void(std::string_view)>& say) {
    return Printing(halves, setting, service, prompt, clock, say).run();
}

std::string refusalOf(const std::string& destination, const DestinationState& state) {
    return print_texts::refusal(destination, state);
}

}  // namespace morvane

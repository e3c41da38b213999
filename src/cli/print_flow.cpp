#include "cli/print_flow.hpp"

#include <csignal>
#include <string>

#include "cli/print_texts.hpp"
#include "errors/termination.hpp"

namespace morvane {

namespace {

constexpr int kInterrupted = 128 + SIGINT;

// How a job ended when it did not end in the printer.
struct JobLost {
    std::string line;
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
        const std::uint64_t oddPages = (halves_.pages + 1) / 2;
        const std::uint64_t evenPages = halves_.pages / 2 + (halves_.padded ? 1 : 0);
        try {
            const int oddJob = send(halves_.odd, print_texts::kOddPages);
            if (const int status = waitFor(oddJob, print_texts::kOddPages); status != 0)
                return status;
            if (evenPages == 0) {
                tell(print_texts::summary(halves_, setting_.destination, oddJob, std::nullopt));
                return 0;
            }
            switch (prompt_.askToGoOn(
                print_texts::turnTheStack(oddJob, oddPages, evenPages, setting_.stacking))) {
                case PrintPrompt::Answer::Go: break;
                case PrintPrompt::Answer::Stop:
                    say_(print_texts::stoppedAtThePrompt(oddJob));
                    return 1;
                case PrintPrompt::Answer::Interrupted:
                    say_(print_texts::stoppedAtThePrompt(oddJob));
                    return kInterrupted;
            }
            const int evenJob = send(halves_.even, print_texts::kEvenPages);
            if (const int status = waitFor(evenJob, print_texts::kEvenPages); status != 0)
                return status;
            tell(print_texts::summary(halves_, setting_.destination, oddJob, evenJob));
            return 0;
        } catch (const JobLost& lost) {
            say_(lost.line);
            return 1;
        }
    }

private:
    int send(int fd, std::string_view half) {
        const int job = service_.submit(halves_.title + " (" + std::string(half) + ")",
                                        formatRow(halves_.format).printedAs, fd,
                                        [] { return false; });
        tell(print_texts::sent(job, setting_.destination, half));
        return job;
    }

    // Until the job is completed: the printer has taken its data. Every change of its state is
    // told; a job that stays as it is for long is never cancelled on a timer, only said to be
    // waiting, since a printer that stopped answering may yet come back.
    int waitFor(int job, std::string_view half) {
        std::string shown;
        auto changed = clock_.now();
        bool toldStill = false;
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
            const std::string now =
                print_texts::waiting(job, half, status, service_.destinationState());
            if (now != shown) {
                tell(now);
                shown = now;
                changed = clock_.now();
                toldStill = false;
            } else if (!toldStill && clock_.now() - changed >= setting_.patience) {
                tell(print_texts::stillWaiting(job));
                toldStill = true;
            }
            clock_.pause(setting_.pollEvery);
            if (terminationSignal() == SIGINT) {
                if (prompt_.askYesOrNo(print_texts::cancelQuestion(job))) {
                    service_.cancel(job);
                    say_(print_texts::cancelled(job));
                    return kInterrupted;
                }
                forgetInterrupt();
            }
            checkTermination();
        }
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

int printHalves(const PrintedHalves& halves, const PrintSetting& setting, PrintService& service,
                PrintPrompt& prompt, PrintClock& clock,
                const std::function<void(std::string_view)>& say) {
    return Printing(halves, setting, service, prompt, clock, say).run();
}

std::string refusalOf(const std::string& destination, const DestinationState& state) {
    return print_texts::refusal(destination, state);
}

}  // namespace morvane

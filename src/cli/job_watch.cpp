/*
 * Picks out of repeated looks at a job's line the few worth telling, by comparing each with the
 * last one told.
 */
#include "cli/job_watch.hpp"

#include "cli/print_texts.hpp"

namespace morvane {

JobWatch::JobWatch(int job, PrintClock& clock, PrintClock::Clock::duration patience)
    : job_(job), clock_(clock), patience_(patience), changed_(clock.now()) {}

std::optional<std::string> JobWatch::lineFor(const std::string& now) {
    if (now != shown_) {
        shown_ = now;
        changed_ = clock_.now();
        toldStill_ = false;
        return now;
    }
    // Once for each line: only a changed one clears toldStill_ and restarts the wait.
    if (!toldStill_ && clock_.now() - changed_ >= patience_) {
        toldStill_ = true;
        return print_texts::stillWaiting(job_);
    }
    return std::nullopt;
}

}  // namespace morvane

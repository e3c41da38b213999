/*
 * Drives a tick target from its own thread against absolute deadlines on the monotonic clock. Each
 * run notes its start time, then waits, tells the listener and ticks the target in turn, until the
 * target declines or a stop is requested; the listener hears of the end either way.
 */
#include "sound/timer_tick.hpp"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "sound/tick_timing.hpp"

namespace morvane {

namespace {

constexpr long kNanosecondsPerSecond = 1'000'000'000;

// Carries whole seconds out of the nanosecond sum: 900,000,000 plus 200,000,000 gives one more
// second and 100,000,000 ns.
struct timespec after(const struct timespec& start, std::int64_t nanoseconds) {
    const std::int64_t total = start.tv_nsec + nanoseconds;
    struct timespec deadline {};
    deadline.tv_sec = start.tv_sec + static_cast<time_t>(total / kNanosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>(total % kNanosecondsPerSecond);
    return deadline;
}

}  // namespace

TimerTick::TimerTick(TickListener* listener)
    : listener_(listener), timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
    thread_ =
        std::make_unique<TickThread>([this](TickTarget& target, const std::atomic<bool>& stopping) {
            runTicks(target, stopping);
        });
}

TimerTick::~TimerTick() {
    // The thread must be joined before the descriptor closes, as a run may still be waiting on it.
    thread_.reset();
    if (timer_ >= 0) close(timer_);
}

void TimerTick::waitForTick(const struct timespec& runStart, std::int64_t tick) {
    const struct timespec deadline = after(runStart, tickNanoseconds(tick));
    if (timer_ >= 0) {
        struct itimerspec setting {};
        setting.it_value = deadline;
        if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &setting, nullptr) == 0) {
            // A deadline already past expires at once.
            std::uint64_t expirations = 0;
            while (read(timer_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            return;
        }
    }
    // Reached when there is no timer descriptor or it could not be set. The deadline is absolute,
    // so sleeping again after a signal adds no delay.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void TimerTick::runTicks(TickTarget& target, const std::atomic<bool>& stopping) {
    struct timespec runStart {};
    clock_gettime(CLOCK_MONOTONIC, &runStart);
    for (std::int64_t tick = 0;; ++tick) {
        if (tick > 0) waitForTick(runStart, tick);
        // Tested after the wait, so a stop that arrives during it prevents the tick that was due.
        if (stopping) break;
        if (listener_ != nullptr) listener_->beforeTick(tick);
        if (!target.tick()) break;
    }
    if (listener_ != nullptr) listener_->runEnded();
}

}  // namespace morvane

#pragma once
// Ticks in real time from a timerfd on the monotonic clock. Every deadline is computed from the
// run's start and the tick's number, so a late wake-up never shifts the ticks after it; ticks
// that fell due while the thread was held up are run at once.

#include <cstdint>
#include <memory>

#include "sound/tick_thread.hpp"
#include "sound/tone_output.hpp"

namespace morvane {

// For an output that renders samples between ticks (the WAV file).
class TickListener {
public:
    virtual ~TickListener() = default;
    // Before tick `tick` of the run (0 is the first).
    virtual void beforeTick(std::int64_t tick) = 0;
    // After the run's last tick.
    virtual void runEnded() = 0;
};

class TimerTick : public TickSource {
public:
    explicit TimerTick(TickListener* listener = nullptr);
    ~TimerTick() override;

    void start(TickTarget& target) override { thread_->start(target); }
    void stop() override { thread_->stop(); }

private:
    void runTicks(TickTarget& target, const std::atomic<bool>& stopping);
    void waitForTick(const struct timespec& runStart, std::int64_t tick);

    TickListener* listener_;
    int timer_ = -1;
    std::unique_ptr<TickThread> thread_;
};

}  // namespace morvane

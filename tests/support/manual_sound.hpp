#pragma once
// A sound output for tests: the test steps the tick by hand, and every tone the sequencer sets is
// logged with the number of the tick that set it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "sound/tone_output.hpp"

namespace morvane::testing {

struct LoggedTone {
    long tick = 0;  // ticks begun before the one that set this tone, over the whole test
    std::uint16_t hertz = 0;
    friend bool operator==(const LoggedTone&, const LoggedTone&) = default;
};

class ManualTick : public TickSource {
public:
    void start(TickTarget& target) override {
        const std::lock_guard lock(mutex_);
        target_ = &target;
        ++starts_;
        running_ = true;
        changed_.notify_all();
    }
    void stop() override {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }

    // One tick; false when the sequencer was not running or has now stopped.
    bool step() {
        TickTarget* target = nullptr;
        long startsSeen = 0;
        {
            const std::lock_guard lock(mutex_);
            if (!running_) return false;
            target = target_;
            startsSeen = starts_;
            // Counted before the tick, so whoever the tick wakes sees it.
            ++stepped_;
        }
        const bool stillRunning = target->tick();
        const std::lock_guard lock(mutex_);
        // A start that came after this tick stopped the sequencer begins a new run.
        if (!stillRunning && starts_ == startsSeen) running_ = false;
        return stillRunning;
    }
    // Waits until the sequencer runs; false once finish() was called and it runs no more.
    bool waitUntilRunning() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ || finished_; });
        return running_;
    }
    // Called by the test once play has returned; begin() before the next play.
    void finish() {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    void begin() {
        const std::lock_guard lock(mutex_);
        finished_ = false;
    }
    bool running() const {
        const std::lock_guard lock(mutex_);
        return running_;
    }
    long stepped() const {
        const std::lock_guard lock(mutex_);
        return stepped_;
    }
    long starts() const {
        const std::lock_guard lock(mutex_);
        return starts_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TickTarget* target_ = nullptr;
    bool running_ = false;
    bool finished_ = false;
    long starts_ = 0;
    long stepped_ = 0;
};

class ToneLog : public ToneOutput {
public:
    explicit ToneLog(const ManualTick& tick) : tick_(tick) {}
    void sound(std::uint16_t hertz) override {
        const std::lock_guard lock(mutex_);
        tones_.push_back({tick_.stepped() - 1, hertz});
    }
    std::vector<LoggedTone> tones() const {
        const std::lock_guard lock(mutex_);
        return tones_;
    }

private:
    const ManualTick& tick_;
    mutable std::mutex mutex_;
    std::vector<LoggedTone> tones_;
};

class ManualSound : public SoundOutput {
public:
    TickSource& ticks() override { return tick; }
    ToneOutput& tones() override { return log; }
    std::string_view name() const override { return "manual"; }

    ManualTick tick;
    ToneLog log{tick};
};

}  // namespace morvane::testing

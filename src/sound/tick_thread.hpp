#pragma once
// The thread behind a tick source: idle until start(), then one run of ticks until the run
// function returns (the sequencer stopped, or stop() set `stopping`).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "sound/tone_output.hpp"

namespace morvane {

class TickThread {
public:
    using Run = std::function<void(TickTarget& target, const std::atomic<bool>& stopping)>;

    explicit TickThread(Run run);
    ~TickThread();
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    void start(TickTarget& target);
    void stop();

private:
    void serve();

    Run run_;
    std::mutex mutex_;
    std::condition_variable changed_;
    TickTarget* target_ = nullptr;
    // Counted rather than flagged: a start that comes while the last run is winding down after
    // its final tick must not be lost.
    std::uint64_t requested_ = 0;
    std::uint64_t served_ = 0;
    bool inRun_ = false;
    bool quit_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace morvane

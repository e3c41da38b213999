/*
 * Runs one worker thread that sleeps until a run is requested, carries it out and sleeps again.
 * Callers and worker share the counters and flags under one mutex, and a single condition variable
 * signals both new requests and finished runs.
 */
#include "sound/tick_thread.hpp"

#include "errors/quiet_thread.hpp"

namespace morvane {

TickThread::TickThread(Run run) : run_(std::move(run)) {
    thread_ = startQuietThread([this] { serve(); });
}

TickThread::~TickThread() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        stopping_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

void TickThread::start(TickTarget& target) {
    const std::lock_guard lock(mutex_);
    target_ = &target;
    ++requested_;
    changed_.notify_all();
}

void TickThread::stop() {
    std::unique_lock lock(mutex_);
    // Marking requests as served also cancels a start the worker has not picked up yet.
    served_ = requested_;
    if (!inRun_) return;
    stopping_ = true;
    changed_.wait(lock, [this] { return !inRun_; });
}

void TickThread::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || requested_ != served_; });
        if (quit_) return;
        served_ = requested_;
        inRun_ = true;
        stopping_ = false;
        TickTarget& target = *target_;
        // The run goes on without the lock, so that start() and stop() can get in meanwhile.
        lock.unlock();
        run_(target, stopping_);
        lock.lock();
        inRun_ = false;
        changed_.notify_all();
    }
}

}  // namespace morvane

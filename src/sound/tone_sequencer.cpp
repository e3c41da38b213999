/*
 * Moves records from the queue to the tone output, one step per tick, while the playing side adds
 * records and waits. Both sides meet under one mutex: the tick updates the counters and wakes the
 * waiters, which test their condition again. The sequencer stops itself when a tick finds the
 * queue empty, and the next start step sets it going again.
 */
#include "sound/tone_sequencer.hpp"

#include <chrono>

#include "errors/termination.hpp"

namespace morvane {

namespace {

constexpr auto kSignalCheck = std::chrono::milliseconds(50);

}  // namespace

bool ToneSequencer::tryQueue(const ToneRecord& record) {
    const std::lock_guard lock(mutex_);
    if (!queue_.add(record)) return false;
    if (record.kind == RecordKind::Note) ++notesWaiting_;
    return true;
}

void ToneSequencer::startStep() {
    const std::lock_guard lock(mutex_);
    if (running_ || queue_.empty()) return;
    running_ = true;
    ticks_.start(*this);
}

std::size_t ToneSequencer::queued() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

template <typename Done>
void ToneSequencer::waitUntil(Done done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
        changed_.wait_for(lock, kSignalCheck);
        // Called on each wake-up, and the timed wait bounds how long a signal can go unnoticed
        // when no tick wakes the thread.
        checkTermination();
    }
}

void ToneSequencer::waitWhileBusy() {
    waitUntil([this] { return !busy(); });
}

void ToneSequencer::waitForRoom() {
    waitUntil([this] { return !queue_.full(); });
}

void ToneSequencer::waitUntilStopped() {
    waitUntil([this] { return !running_; });
}

void ToneSequencer::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
        queue_.clear();
        notesWaiting_ = 0;
        ticksLeft_ = 0;
        tones_.sound(0);
        changed_.notify_all();
    }
    // Must come after the lock is released: stop() waits for a running tick, and that tick may be
    // waiting for mutex_.
    ticks_.stop();
}

bool ToneSequencer::tick() {
    const std::lock_guard lock(mutex_);
    if (!running_) return false;
    // A record of 3 ticks counts 3, 2, 1; the tick that reaches 0 falls through and takes the next
    // record at once, so it lasts exactly 3 ticks.
    if (std::uint16_t left = ticksLeft_; left > 0) {
        ticksLeft_ = --left;
        if (left > 0) {
            // Wakes a foreground wait early: with no notes waiting and one tick left the tune no
            // longer counts as busy.
            if (!busy()) changed_.notify_all();
            return true;
        }
    }
    const auto record = queue_.take();
    if (!record) {
        running_ = false;
        tones_.sound(0);
        changed_.notify_all();
        return false;
    }
    if (record->kind == RecordKind::Note) --notesWaiting_;
    ticksLeft_ = record->ticks;
    tones_.sound(record->frequency);
    changed_.notify_all();
    return true;
}

}  // namespace morvane

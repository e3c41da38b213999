/*
 * Puts the block schedule behind one mutex and turns its answers into waits and wake-ups for two
 * writers, a reader and a teller. A waiting method records in the schedule that its thread waits,
 * sleeps until the schedule lets it go on, then clears the record. A method that changes the
 * schedule asks it, still under the lock, who may go on now, and notifies that thread once the
 * lock is released. Blocks pass from the reader through release() to the writers, and told() lets
 * the reader go on.
 */
#include "split/ring_monitor.hpp"

namespace morvane {

void RingMonitor::wake(const bool (&writers)[2], bool teller) {
    for (int writer = 0; writer < 2; ++writer)
        if (writers[writer]) writerWake_[writer].notify_one();
    if (teller) tellerWake_.notify_one();
}

std::optional<std::size_t> RingMonitor::nextFor(int writer) {
    std::unique_lock lock(mutex_);
    schedule_.writerWaits(writer, true);
    // The predicate also changes the schedule: it passes over blocks in which this writer has no
    // share, on each check and under the lock. That can satisfy the teller's wait without a call
    // to wrote(), so the teller is notified from here.
    writerWake_[writer].wait(lock, [&] {
        // A block passed may be the one the teller waits for.
        if (schedule_.passEmptyShares(writer) && schedule_.tellerMayGoOn())
            tellerWake_.notify_one();
        return schedule_.writerEnds(writer) || schedule_.writerMayStart(writer);
    });
    schedule_.writerWaits(writer, false);
    // The end is tested before a block is begun, so it wins when both conditions hold.
    if (schedule_.writerEnds(writer)) return std::nullopt;
    return schedule_.begin(writer);
}

void RingMonitor::wrote(int writer, std::size_t block, bool clean) {
    bool wakeWriters[2] = {false, false};
    bool wakeTeller = false;
    {
        std::lock_guard lock(mutex_);
        // For writer 0 the flag set below is wakeWriters[1], and the calling writer's own stays
        // false, as it is not asleep.
        schedule_.finished(writer, block, clean);
        // The other writer waits only at a stop, or after a halt.
        wakeWriters[1 - writer] = schedule_.writerMayGoOn(1 - writer);
        wakeTeller = schedule_.tellerMayGoOn();
    }
    wake(wakeWriters, wakeTeller);
}

bool RingMonitor::roomFor(std::size_t block) {
    std::unique_lock lock(mutex_);
    schedule_.readerWaits(true);
    readerWake_.wait(lock,
                     [&] { return schedule_.readerStops() || schedule_.readerMayRead(block); });
    schedule_.readerWaits(false);
    // Read under the same lock as the wait, so a stop that arrives together with room still gives
    // false.
    return !schedule_.readerStops();
}

void RingMonitor::read(std::size_t block) {
    bool wakeTeller = false;
    {
        std::lock_guard lock(mutex_);
        schedule_.read(block);
        wakeTeller = schedule_.tellerMayGoOn();
    }
    if (wakeTeller) tellerWake_.notify_one();
}

void RingMonitor::readingEnded() {
    bool wakeTeller = false;
    {
        std::lock_guard lock(mutex_);
        schedule_.readingEnded();
        wakeTeller = schedule_.tellerMayGoOn();
    }
    if (wakeTeller) tellerWake_.notify_one();
}

void RingMonitor::release(std::size_t count) {
    bool wakeWriters[2] = {false, false};
    bool wakeTeller = false;
    {
        std::lock_guard lock(mutex_);
        schedule_.release(count);
        for (int writer = 0; writer < 2; ++writer)
            wakeWriters[writer] = schedule_.writerMayGoOn(writer);
        wakeTeller = schedule_.tellerMayGoOn();
    }
    wake(wakeWriters, wakeTeller);
}

bool RingMonitor::finished(std::size_t block) {
    std::lock_guard lock(mutex_);
    return schedule_.bothFinished(block);
}

bool RingMonitor::waitFor(std::size_t block) {
    std::unique_lock lock(mutex_);
    // Recorded before the wait, because the threads that change the schedule ask tellerMayGoOn()
    // about this very wait to decide whether to notify.
    schedule_.tellerWaits(BlockSchedule::Wait::Block, block);
    tellerWake_.wait(lock, [&] { return schedule_.tellerMayGoOn(); });
    schedule_.tellerWaits(BlockSchedule::Wait::Nothing);
    // The wait can also end because the reading did, so the result is asked for afresh.
    return schedule_.bothFinished(block);
}

BlockSchedule::Work RingMonitor::waitForWork(std::size_t told, std::size_t dealt) {
    std::unique_lock lock(mutex_);
    schedule_.tellerWaits(BlockSchedule::Wait::Work, told, dealt);
    tellerWake_.wait(lock, [&] { return schedule_.tellerMayGoOn(); });
    schedule_.tellerWaits(BlockSchedule::Wait::Nothing);
    return schedule_.workFound(told, dealt);
}

BlockSchedule::Finished RingMonitor::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    schedule_.tellerWaits(BlockSchedule::Wait::Idle);
    tellerWake_.wait(lock, [&] { return schedule_.tellerMayGoOn(); });
    schedule_.tellerWaits(BlockSchedule::Wait::Nothing);
    return schedule_.finishedSoFar();
}

void RingMonitor::rewindTo(std::size_t block) {
    // Notifies no one: the writers are woken by resume().
    std::lock_guard lock(mutex_);
    schedule_.rewindTo(block);
}

void RingMonitor::told(std::size_t count) {
    bool wakeReader = false;
    {
        std::lock_guard lock(mutex_);
        schedule_.told(count);
        wakeReader = schedule_.readerMayGoOn();
    }
    if (wakeReader) readerWake_.notify_one();
}

void RingMonitor::resume() {
    {
        std::lock_guard lock(mutex_);
        schedule_.resume();
    }
    wake({true, true}, false);
}

void RingMonitor::stop() {
    {
        std::lock_guard lock(mutex_);
        schedule_.stop();
    }
    // Both writers and the reader are notified without asking the schedule; their predicates look
    // again under the lock. The teller is not notified.
    wake({true, true}, false);
    readerWake_.notify_one();
}

BlockSchedule::Stopped RingMonitor::stopped() {
    std::lock_guard lock(mutex_);
    return schedule_.stopped();
}

}  // namespace morvane

/*
 * Moves the counters that order blocks between the two writers, the reader and the teller. A block
 * is open to a writer while it lies below released_ and limit_ and not past haltedAt_; begin() and
 * finished() then carry started_ and done_ over it. The teller reads done_ to see what both have
 * finished. An unclean block lowers haltedAt_ until resume() clears it, while stop() lowers
 * limit_, which nothing raises again.
 */
#include "split/block_schedule.hpp"

#include <algorithm>

namespace morvane {

bool BlockSchedule::writerEnds(int writer) const {
    const std::size_t block = done_[writer];
    // Short of a stop, a writer held by haltedAt_ waits rather than ends, because resume() may let
    // it go on.
    return block >= limit_ || (stopping_ && block > haltedAt_);
}

std::size_t BlockSchedule::begin(int writer) {
    const std::size_t block = done_[writer];
    started_[writer] = block + 1;
    busy_[writer] = true;
    return block;
}

void BlockSchedule::finished(int writer, std::size_t block, bool clean) {
    done_[writer] = block + 1;
    busy_[writer] = false;
    // The writers may be blocks apart, so the earlier halt wins: 7 from one, then 5 from the
    // other, leaves 5.
    if (!clean) haltedAt_ = std::min(haltedAt_, block);
    passEmptyShares(writer);
}

bool BlockSchedule::passEmptyShares(int writer) {
    bool passed = false;
    while (!busy_[writer]) {
        const std::size_t block = done_[writer];
        // hasShare_ comes last, so it is asked only about released blocks within both bounds.
        if (block >= released_ || block >= limit_ || block > haltedAt_ || hasShare_(block, writer))
            break;
        done_[writer] = block + 1;
        passed = true;
    }
    return passed;
}

void BlockSchedule::release(std::size_t count) {
    released_ = count;
    for (int writer = 0; writer < 2; ++writer) passEmptyShares(writer);
}

void BlockSchedule::tellerWaits(Wait wait, std::size_t block, std::size_t dealt) {
    tellerWait_ = wait;
    tellerBlock_ = block;
    tellerDeals_ = dealt;
}

BlockSchedule::Work BlockSchedule::workFound(std::size_t told, std::size_t dealt) const {
    if (read_ > dealt) return Work::Deal;
    if (told < released_ && bothFinished(told)) return Work::Tell;
    return Work::Ended;
}

void BlockSchedule::rewindTo(std::size_t block) {
    for (int writer = 0; writer < 2; ++writer) {
        done_[writer] = std::min(done_[writer], block);
        started_[writer] = std::min(started_[writer], block);
    }
}

void BlockSchedule::stop() {
    // The writer behind catches up with the one ahead, but goes no further than a block that
    // went uncleanly: the split takes both back to its start.
    limit_ = std::min(limit_, std::max(started_[0], started_[1]));
    // kNone is the largest size_t: adding 1 would wrap to 0 and end both writers at once.
    if (haltedAt_ != kNone) limit_ = std::min(limit_, haltedAt_ + 1);
    stopping_ = true;
}

bool BlockSchedule::writerMayGoOn(int writer) const {
    return writerWaits_[writer] && (writerEnds(writer) || writerMayStart(writer));
}

bool BlockSchedule::tellerMayGoOn() const {
    switch (tellerWait_) {
        case Wait::Nothing: return false;
        case Wait::Idle: return !busy_[0] && !busy_[1];
        case Wait::Work:
            if (read_ > tellerDeals_ || readingEnded_) return true;
            break;
        case Wait::Block: break;
    }
    const std::size_t block = tellerBlock_;
    if (readingEnded_ && released_ <= block) return true;
    if (!bothFinished(block)) return false;
    // With block 4 and tellEvery_ 8, the teller sleeps until both finish block 11, unless all
    // released blocks are done or one halted.
    return tellerWait_ == Wait::Block || bothFinished(block + tellEvery_ - 1) ||
           bothFinished(released_ - 1) || haltedAt_ != kNone;
}

BlockSchedule::TakeBacks BlockSchedule::pastBlock(std::size_t block, const std::size_t (&done)[2]) {
    TakeBacks takeBacks;
    // For block 4 and done 7 this adds blocks 6 and 5, in that order.
    for (int writer = 0; writer < 2; ++writer)
        for (std::size_t later = done[writer]; later > block + 1; --later)
            takeBacks.add({later - 1, writer});
    return takeBacks;
}

BlockSchedule::AtStop BlockSchedule::atStop(const Stopped& stopped, std::size_t putRight) {
    if (stopped.halted == kNone || stopped.halted < putRight) return {};
    return {pastBlock(stopped.halted, stopped.done), stopped.halted};
}

}  // namespace morvane

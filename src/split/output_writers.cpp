/*
 * Two writer threads and an optional reader work through numbered blocks, held together by
 * counters under one mutex. release() raises released_, which lets writers start; done_ shows the
 * calling thread what it may tell; told() frees places in the ring for the reader. A waiting
 * thread leaves a note of what it waits for, so that whoever changes a counter can work out under
 * the lock whether a wakeup is worth its cost. After an unclean block the calls go
 * waitUntilIdle(), rewindTo(), resume().
 */
#include "split/output_writers.hpp"

#include <pthread.h>

#include <algorithm>

#include "errors/quiet_thread.hpp"

namespace morvane {

bool OutputWriters::start() noexcept {
    try {
        for (int writer = 0; writer < 2; ++writer)
            writers_[writer] = startQuietThread([this, writer] { work(writer); });
        return true;
    } catch (...) {
        // The first writer may already be running when the second cannot be started. stop() joins
        // it, since destroying a joinable thread would end the program.
        stop();
        return false;
    }
}

bool OutputWriters::startReader(ReadBlock read, const sigset_t& signals) noexcept {
    readBlock_ = std::move(read);
    try {
        reader_ = std::thread([this, signals] {
            pthread_sigmask(SIG_SETMASK, &signals, nullptr);
            this->read();
        });
        return true;
    } catch (...) {
        return false;
    }
}

// With haltedAt_ at 5, the writer behind may still start block 5, but neither may start block 6.
bool OutputWriters::mayStart(std::size_t block) const {
    return block < released_ && block < limit_ && block <= haltedAt_;
}

// Needs mutex_ held. hasShare_ runs under it too, so it must not call back into a method that
// locks. started_ stays as it is: a block passed without a write does not raise the limit that
// stop() sets.
bool OutputWriters::passEmptyShares(int writer) {
    bool passed = false;
    while (!busy_[writer]) {
        const std::size_t block = done_[writer];
        if (block >= released_ || block >= limit_ || block > haltedAt_ || hasShare_(block, writer))
            break;
        done_[writer] = block + 1;
        passed = true;
    }
    return passed;
}

void OutputWriters::work(int writer) noexcept {
    for (;;) {
        std::size_t block = 0;
        {
            std::unique_lock lock(mutex_);
            writerWaits_[writer] = true;
            writerWake_[writer].wait(lock, [&] {
                // A block passed may be the one the teller waits for.
                if (passEmptyShares(writer) && tellerMayGoOn()) tellerWake_.notify_one();
                return endsHere(writer) || mayStart(done_[writer]);
            });
            writerWaits_[writer] = false;
            block = done_[writer];
            if (endsHere(writer)) return;
            // Noted before the lock is let go, so that a stop() during the write counts this block
            // in its limit.
            started_[writer] = block + 1;
            busy_[writer] = true;
        }
        const bool clean = write_(block, writer);
        bool wakeOther = false;
        bool wakeTeller = false;
        {
            std::lock_guard lock(mutex_);
            done_[writer] = block + 1;
            busy_[writer] = false;
            // An unclean block still counts as done. Both writers can fail, on different blocks,
            // and the earlier block must be the one that holds them back.
            if (!clean) haltedAt_ = std::min(haltedAt_, block);
            passEmptyShares(writer);
            // Waking a thread costs the waker as much as a short write: only one that can go on
            // is woken. The other writer waits only at a stop, or after a halt.
            wakeOther = writerMayGoOn(1 - writer);
            wakeTeller = tellerMayGoOn();
        }
        if (wakeOther) writerWake_[1 - writer].notify_one();
        if (wakeTeller) tellerWake_.notify_one();
    }
}

void OutputWriters::read() noexcept {
    for (std::size_t block = 0;; ++block) {
        {
            std::unique_lock lock(mutex_);
            readerWaits_ = true;
            // With ringBlocks_ 4 and told_ 2, blocks 2 to 5 may be read and block 6 waits until
            // told_ is 3. told_ must not pass block, or the unsigned difference wraps.
            readerWake_.wait(lock, [&] { return stopping_ || block - told_ < ringBlocks_; });
            readerWaits_ = false;
            if (stopping_) break;
        }
        const Reading reading = readBlock_(block);
        if (reading != Reading::Ended) {
            bool wakeTeller = false;
            {
                std::lock_guard lock(mutex_);
                read_ = block + 1;
                wakeTeller = tellerMayGoOn();
            }
            if (wakeTeller) tellerWake_.notify_one();
        }
        if (reading != Reading::Read) break;
    }
    bool wakeTeller = false;
    {
        std::lock_guard lock(mutex_);
        readingEnded_ = true;
        wakeTeller = tellerMayGoOn();
    }
    if (wakeTeller) tellerWake_.notify_one();
}

void OutputWriters::wakeWriters() {
    writerWake_[0].notify_one();
    writerWake_[1].notify_one();
}

bool OutputWriters::endsHere(int writer) const {
    const std::size_t block = done_[writer];
    return block >= limit_ || (stopping_ && block > haltedAt_);
}

bool OutputWriters::writerMayGoOn(int writer) const {
    return writerWaits_[writer] && (endsHere(writer) || mayStart(done_[writer]));
}

bool OutputWriters::tellerMayGoOn() const {
    if (tellerWaitsIdle_) return !busy_[0] && !busy_[1];
    if (tellerDealsFrom_ != kNobody && (read_ > tellerDealsFrom_ || readingEnded_)) return true;
    const std::size_t block = tellerWaitsFor_;
    if (block == kNobody) return false;
    if (readingEnded_ && released_ <= block) return true;
    if (!bothFinished(block)) return false;
    // For block 10 and tellEvery_ 4, block 13 must be finished, unless the writers have run out of
    // released blocks or are halted. released_ - 1 cannot wrap, because a finished block has been
    // released.
    return !tellerTakesSome_ || bothFinished(block + tellEvery_ - 1) ||
           bothFinished(released_ - 1) || haltedAt_ != kNotHalted;
}

void OutputWriters::release(std::size_t count) {
    bool wake[2] = {false, false};
    bool wakeTeller = false;
    {
        std::lock_guard lock(mutex_);
        released_ = count;
        for (int writer = 0; writer < 2; ++writer) passEmptyShares(writer);
        for (int writer = 0; writer < 2; ++writer) wake[writer] = writerMayGoOn(writer);
        wakeTeller = tellerMayGoOn();
    }
    for (int writer = 0; writer < 2; ++writer)
        if (wake[writer]) writerWake_[writer].notify_one();
    if (wakeTeller) tellerWake_.notify_one();
}

bool OutputWriters::finished(std::size_t block) {
    std::lock_guard lock(mutex_);
    return done_[0] > block && done_[1] > block;
}

bool OutputWriters::waitFor(std::size_t block) {
    std::unique_lock lock(mutex_);
    tellerWaitsFor_ = block;
    tellerWake_.wait(lock, [&] { return tellerMayGoOn(); });
    tellerWaitsFor_ = kNobody;
    return bothFinished(block);
}

// Dealing goes before telling when both are possible. Ended can come while released blocks are
// still being written, so the caller has to wait for those separately.
OutputWriters::Work OutputWriters::waitForWork(std::size_t told, std::size_t dealt) {
    std::unique_lock lock(mutex_);
    tellerWaitsFor_ = told;
    tellerTakesSome_ = true;
    tellerDealsFrom_ = dealt;
    tellerWake_.wait(lock, [&] { return tellerMayGoOn(); });
    tellerDealsFrom_ = kNobody;
    tellerTakesSome_ = false;
    tellerWaitsFor_ = kNobody;
    if (read_ > dealt) return Work::Deal;
    if (told < released_ && bothFinished(told)) return Work::Tell;
    return Work::Ended;
}

OutputWriters::Finished OutputWriters::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    tellerWaitsIdle_ = true;
    tellerWake_.wait(lock, [&] { return tellerMayGoOn(); });
    tellerWaitsIdle_ = false;
    return {{done_[0], done_[1]}};
}

// Call it while the writers are idle, since a busy one would set done_ again when it finishes.
// With done_ at 6 and 9, rewindTo(6) leaves both at 6. started_ comes down too, or a later stop()
// would set its limit from the blocks taken back.
void OutputWriters::rewindTo(std::size_t block) {
    std::lock_guard lock(mutex_);
    for (int writer = 0; writer < 2; ++writer) {
        done_[writer] = std::min(done_[writer], block);
        started_[writer] = std::min(started_[writer], block);
    }
}

void OutputWriters::told(std::size_t count) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        told_ = count;
        wake = readerWaits_;
    }
    if (wake) readerWake_.notify_one();
}

void OutputWriters::resume() {
    {
        std::lock_guard lock(mutex_);
        haltedAt_ = kNotHalted;
    }
    wakeWriters();
}

OutputWriters::Stopped OutputWriters::stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        // The writer behind catches up with the one ahead, but goes no further than a block
        // that went uncleanly: the split takes both back to its start.
        limit_ = std::min(limit_, std::max(started_[0], started_[1]));
        // With 7 and 5 blocks started the limit is 7, and the writer behind still writes blocks 5
        // and 6; a halt at block 5 lowers it to 6. The test matters because kNotHalted + 1 wraps
        // to 0.
        if (haltedAt_ != kNotHalted) limit_ = std::min(limit_, haltedAt_ + 1);
        stopping_ = true;
    }
    wakeWriters();
    readerWake_.notify_one();
    for (std::thread& writer : writers_)
        if (writer.joinable()) writer.join();
    if (reader_.joinable()) reader_.join();
    return {limit_, haltedAt_, {done_[0], done_[1]}};
}

}  // namespace morvane

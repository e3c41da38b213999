#include "split/output_writers.hpp"

#include <algorithm>

#include "errors/quiet_thread.hpp"

namespace morvane {

bool OutputWriters::start() noexcept {
    try {
        for (int writer = 0; writer < 2; ++writer)
            writers_[writer] = startQuietThread([this, writer] { work(writer); });
        return true;
    } catch (...) {
        stop();
        return false;
    }
}

bool OutputWriters::startReader(ReadBlock read) noexcept {
    read_ = std::move(read);
    try {
        reader_ = std::thread([this] { this->read(); });
        return true;
    } catch (...) {
        return false;
    }
}

// Once stopping, a block that either writer has begun is written by both, whatever became of it:
// the split then puts the last one right.
bool OutputWriters::mayStart(int writer, std::size_t block) const {
    return block < released_ && block < limit_ && (block <= haltedAt_ || stopping_) &&
           done_[1 - writer] >= block;
}

void OutputWriters::passEmptyShares(int writer) {
    while (!busy_[writer]) {
        const std::size_t block = done_[writer];
        if (block >= released_ || block >= limit_ || block > haltedAt_ || hasShare_(block, writer))
            return;
        done_[writer] = block + 1;
    }
}

void OutputWriters::work(int writer) noexcept {
    for (;;) {
        std::size_t block = 0;
        {
            std::unique_lock lock(mutex_);
            writerWaits_[writer] = true;
            writerWake_[writer].wait(lock, [&] {
                passEmptyShares(writer);
                return done_[writer] >= limit_ || mayStart(writer, done_[writer]);
            });
            writerWaits_[writer] = false;
            block = done_[writer];
            if (block >= limit_) return;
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
            if (!clean) haltedAt_ = std::min(haltedAt_, block);
            passEmptyShares(1 - writer);
            // Waking a thread costs the waker as much as a short write: only one that can go on
            // is woken.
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
            readerWake_.wait(lock, [&] { return stopping_ || block - told_ < ringBlocks_; });
            readerWaits_ = false;
            if (stopping_) break;
        }
        const Reading reading = read_(block);
        if (reading != Reading::Ended) release(block + 1);
        if (reading != Reading::Dealt) break;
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

bool OutputWriters::writerMayGoOn(int writer) const {
    return writerWaits_[writer] && (done_[writer] >= limit_ || mayStart(writer, done_[writer]));
}

bool OutputWriters::tellerMayGoOn() const {
    const std::size_t block = tellerWaitsFor_;
    return block != kNobody && ((done_[0] > block && done_[1] > block) ||
                                (readingEnded_ && released_ <= block));
}

void OutputWriters::release(std::size_t count) {
    bool wake[2] = {false, false};
    {
        std::lock_guard lock(mutex_);
        released_ = count;
        for (int writer = 0; writer < 2; ++writer) passEmptyShares(writer);
        for (int writer = 0; writer < 2; ++writer) wake[writer] = writerMayGoOn(writer);
    }
    for (int writer = 0; writer < 2; ++writer)
        if (wake[writer]) writerWake_[writer].notify_one();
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
    return done_[0] > block && done_[1] > block;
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

std::size_t OutputWriters::stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        limit_ = std::min(limit_, std::max(started_[0], started_[1]));
        stopping_ = true;
    }
    wakeWriters();
    readerWake_.notify_one();
    for (std::thread& writer : writers_)
        if (writer.joinable()) writer.join();
    if (reader_.joinable()) reader_.join();
    return limit_;
}

}  // namespace morvane

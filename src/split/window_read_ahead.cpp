/*
 * Reads one window of the document on up to two threads while the caller does other work. ask
 * publishes the window under the mutex and raises round_, each started reader fills its own part,
 * and the last to finish wakes whoever waits for unread_ to reach 0. The buffer must stay alive
 * and untouched from ask until take returns.
 */
#include "split/window_read_ahead.hpp"

#include "errors/quiet_thread.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

WindowReadAhead::WindowReadAhead(FileSlots& document) : document_(document) {
    if (!document.callableFromTwoThreads()) return;
    for (int reader = 0; reader < kReaders; ++reader) {
        try {
            threads_[reader] = startQuietThread([this, reader] { work(reader); });
            ++started_;
        } catch (...) {
            // If one thread did start, it reads the whole window alone.
            break;
        }
    }
}

WindowReadAhead::~WindowReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void WindowReadAhead::work(int reader) noexcept {
    std::uint64_t seen = 0;
    for (;;) {
        std::int64_t offset = 0;
        std::span<std::uint8_t> into;
        {
            std::unique_lock lock(mutex_);
            // ask raises round_ only once unread_ is 0, so no reader can miss a round.
            changed_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            // The started readers share the window in equal parts, the last taking what is over.
            const std::size_t part = into_.size() / static_cast<std::size_t>(started_);
            const std::size_t from = part * static_cast<std::size_t>(reader);
            // With 1001 bytes and two readers, the first takes 500 from 0 and the second 501 from
            // 500.
            into = reader == started_ - 1 ? into_.subspan(from) : into_.subspan(from, part);
            offset = offset_ + static_cast<std::int64_t>(from);
        }
        // The read runs without the lock, so both parts go on at once; an exception counts as a
        // part not read.
        bool whole = false;
        try {
            whole = !document_.readAt(kDocumentSlot, offset, into).has_value();
        } catch (...) {
        }
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            // One part that falls short marks the whole window as not read.
            whole_ = whole_ && whole;
            last = --unread_ == 0;
        }
        if (last) changed_.notify_all();
    }
}

void WindowReadAhead::ask(std::int64_t offset, std::span<std::uint8_t> into) {
    {
        std::unique_lock lock(mutex_);
        // A read that was not taken still fills its buffer: it is waited for first.
        changed_.wait(lock, [&] { return unread_ == 0; });
        offset_ = offset;
        into_ = into;
        asked_ = true;
        whole_ = true;
        unread_ = started_;
        ++round_;
    }
    changed_.notify_all();
}

bool WindowReadAhead::take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return unread_ == 0; });
    asked_ = false;
    return whole_;
}

}  // namespace morvane

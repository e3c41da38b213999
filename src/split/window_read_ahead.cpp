#include "split/window_read_ahead.hpp"

#include "errors/quiet_thread.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

WindowReadAhead::WindowReadAhead(FileSlots& document) : document_(document) {
    if (!document.callableFromTwoThreads()) return;
    try {
        thread_ = startQuietThread([this] { work(); });
    } catch (...) {
    }
}

WindowReadAhead::~WindowReadAhead() {
    if (!running()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WindowReadAhead::work() noexcept {
    for (;;) {
        std::int64_t offset = 0;
        std::span<std::uint8_t> into;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || (asked_ && !done_); });
            if (stopping_) return;
            offset = offset_;
            into = into_;
        }
        bool whole = false;
        try {
            whole = !document_.readAt(kDocumentSlot, offset, into).has_value();
        } catch (...) {
        }
        {
            std::lock_guard lock(mutex_);
            whole_ = whole;
            done_ = true;
        }
        changed_.notify_all();
    }
}

void WindowReadAhead::ask(std::int64_t offset, std::span<std::uint8_t> into) {
    {
        std::unique_lock lock(mutex_);
        // A read that was not taken still fills its buffer: it is waited for first.
        changed_.wait(lock, [&] { return !asked_ || done_; });
        offset_ = offset;
        into_ = into;
        asked_ = true;
        done_ = false;
        whole_ = false;
    }
    changed_.notify_all();
}

bool WindowReadAhead::take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    asked_ = false;
    done_ = false;
    return whole_;
}

}  // namespace morvane

#include "split/window_read_ahead.hpp"

#include <signal.h>

#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

namespace {

constexpr std::size_t kThreadStack = 256 * 1024;

}  // namespace

WindowReadAhead::WindowReadAhead(FileSlots& document) : document_(document) {
    if (!document.callableFromTwoThreads()) return;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setstacksize(&attributes, kThreadStack);
    // Signals stay with the thread that writes, which looks for them between windows.
    sigset_t blocked;
    sigset_t before;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    running_ = pthread_create(&thread_, &attributes, &WindowReadAhead::run, this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
}

WindowReadAhead::~WindowReadAhead() {
    if (!running_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    pthread_join(thread_, nullptr);
}

void* WindowReadAhead::run(void* self) noexcept {
    static_cast<WindowReadAhead*>(self)->work();
    return nullptr;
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
        std::lock_guard lock(mutex_);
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

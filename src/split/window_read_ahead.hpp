#pragma once
// One read of the document ahead of the reader that needs it, made on a thread of its own: the
// even pages written backwards read the window before the one they write from meanwhile.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace morvane {

class FileSlots;

class WindowReadAhead {
public:
    // Starts a quiet thread where the slots' calls may be made from two threads and the system
    // gives one; otherwise nothing is read ahead (running() is false). Signals stay with the
    // thread that writes, which looks for them between windows.
    explicit WindowReadAhead(FileSlots& document);
    ~WindowReadAhead();  // waits for a read under way
    WindowReadAhead(const WindowReadAhead&) = delete;
    WindowReadAhead& operator=(const WindowReadAhead&) = delete;

    bool running() const { return thread_.joinable(); }
    // Reads `into.size()` bytes of slot 1 from `offset`, once a read asked before is done.
    void ask(std::int64_t offset, std::span<std::uint8_t> into);
    bool asked(std::int64_t offset, std::size_t length) const {
        return asked_ && offset_ == offset && into_.size() == length;
    }
    // Waits for the read asked; false when it did not bring every byte, and the one who needs
    // them reads them again, meeting the failure itself.
    bool take();

private:
    void work() noexcept;

    FileSlots& document_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool done_ = false;
    bool stopping_ = false;
    std::int64_t offset_ = 0;
    std::span<std::uint8_t> into_;
    bool whole_ = false;
    std::thread thread_;
};

}  // namespace morvane

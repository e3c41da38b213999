#pragma once
// One read of the document ahead of the reader that needs it, made on threads of their own: the
// even pages written backwards read the window before the one they write from meanwhile. The
// window is read in two halves at once: one thread copying from the page cache took as long as
// all the rest of writing the even pages.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace morvane {

class FileSlots;

class WindowReadAhead {
public:
    // Starts quiet threads where the slots' calls may be made from several threads and the
    // system gives them; otherwise nothing is read ahead (running() is false). Signals stay with
    // the thread that writes, which looks for them between windows.
    explicit WindowReadAhead(FileSlots& document);
    ~WindowReadAhead();  // waits for a read under way
    WindowReadAhead(const WindowReadAhead&) = delete;
    WindowReadAhead& operator=(const WindowReadAhead&) = delete;

    bool running() const { return started_ > 0; }
    // Reads `into.size()` bytes of slot 1 from `offset`, once a read asked before is done.
    void ask(std::int64_t offset, std::span<std::uint8_t> into);
    bool asked(std::int64_t offset, std::size_t length) const {
        return asked_ && offset_ == offset && into_.size() == length;
    }
    // Waits for the read asked; false when it did not bring every byte, and the one who needs
    // them reads them again, meeting the failure itself.
    bool take();

private:
    static constexpr int kReaders = 2;
    void work(int reader) noexcept;

    FileSlots& document_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool stopping_ = false;
    std::uint64_t round_ = 0;  // reads asked so far
    int unread_ = 0;           // parts of the read asked that are not read yet
    std::int64_t offset_ = 0;
    std::span<std::uint8_t> into_;
    bool whole_ = false;
    int started_ = 0;
    std::thread threads_[kReaders];
};

}  // namespace morvane

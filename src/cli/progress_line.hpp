#pragma once
// The progress of a long split as one line on a terminal: bytes done, the share of the whole
// when its size is known, the rate and the time left. It appears only once the split has lasted
// half a second, is redrawn at most ten times a second and is erased before anything else is
// written.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

using ProgressClock = std::chrono::steady_clock;

// "412.0 MiB of 1.0 GiB, 40%, 1.2 GiB/s, 0:01 left"; without a total, bytes and rate only.
std::string progressText(std::uint64_t done, std::optional<std::uint64_t> total,
                         ProgressClock::duration elapsed);

class ProgressLine {
public:
    static constexpr auto kFirstAfter = std::chrono::milliseconds(500);
    static constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

    // write: puts text on the terminal. start: when the command began.
    ProgressLine(std::function<void(std::string_view)> write, ProgressClock::time_point start)
        : write_(std::move(write)), start_(start), phaseStart_(start) {}

    // A new stretch of work (a copy of standard input, a pass over the document): the rate and
    // the time left are measured from here.
    void beginPhase(std::optional<std::uint64_t> total, ProgressClock::time_point now);
    void setTotal(std::optional<std::uint64_t> total) { total_ = total; }
    void update(std::uint64_t done, ProgressClock::time_point now);
    // Takes the line off the terminal, if it was drawn.
    void erase();
    bool shown() const { return shown_; }

private:
    std::function<void(std::string_view)> write_;
    ProgressClock::time_point start_;
    ProgressClock::time_point phaseStart_;
    ProgressClock::time_point lastDrawn_{};
    std::optional<std::uint64_t> total_;
    bool shown_ = false;
};

}  // namespace morvane

#pragma once
// The tick is 2048 periods of the 1,193,182 Hz timer clock. Every tick's time is computed from
// its number in integers, so rounding never adds up over a long tune.

#include <cstdint>

namespace morvane {

inline constexpr std::int64_t kTimerClockHz = 1193182;
inline constexpr std::int64_t kPeriodsPerTick = 2048;
inline constexpr std::int64_t kSampleRate = 48000;

// floor(tick * 2048 * 10^9 / 1193182) without overflow.
constexpr std::int64_t tickNanoseconds(std::int64_t tick) {
    constexpr std::int64_t perClock = kPeriodsPerTick * 1'000'000'000;
    return tick / kTimerClockHz * perClock + tick % kTimerClockHz * perClock / kTimerClockHz;
}

// The sample at 48 kHz where tick `tick` begins: floor(tick * 98304000 / 1193182).
constexpr std::int64_t tickSample(std::int64_t tick) {
    constexpr std::int64_t perClock = kPeriodsPerTick * kSampleRate;
    return tick / kTimerClockHz * perClock + tick % kTimerClockHz * perClock / kTimerClockHz;
}

static_assert(tickSample(1193182) == 98304000);
static_assert(tickNanoseconds(1193182) == 2048'000'000'000);

}  // namespace morvane

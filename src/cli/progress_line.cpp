/*
 * Keeps one status line up to date in place: each drawing returns to the start of the row and
 * erases what is left after the text, so a shorter line leaves no remains of a longer one. The
 * caller supplies the times, starts each stretch with beginPhase and calls update as often as it
 * likes, since update drops calls that come too soon.
 */
#include "cli/progress_line.hpp"

#include <array>
#include <cstdio>

#include "cli/command_texts.hpp"
#include "screen/terminal_sequences.hpp"

namespace morvane {

namespace {

constexpr std::string_view kBackToLineStart = "\r";

std::string amount(double bytes) {
    static constexpr std::array<const char*, 5> kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // 1536 bytes become "1.5 KiB". The division stops at the last unit, so larger amounts stay in
    // TiB.
    while (bytes >= 1024 && unit + 1 < kUnits.size()) {
        bytes /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    if (unit == 0)
        std::snprintf(text.data(), text.size(), "%.0f %s", bytes, kUnits[unit]);
    else
        std::snprintf(text.data(), text.size(), "%.1f %s", bytes, kUnits[unit]);
    return text.data();
}

std::string duration(double seconds) {
    // Rounded to the nearest second first, so 59.6 gives "1:00" and not "0:60"; 3725 gives
    // "1:02:05".
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    std::array<char, 32> text{};
    if (whole >= 3600)
        std::snprintf(text.data(), text.size(), "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text.data(), text.size(), "%llu:%02llu", whole / 60, whole % 60);
    return text.data();
}

}  // namespace

std::string progressText(std::uint64_t done, std::optional<std::uint64_t> total,
                         ProgressClock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string text = amount(static_cast<double>(done));
    // A total that `done` has already passed is left out, which also keeps the subtraction below
    // from wrapping around.
    if (total && *total >= done) {
        text += " of " + amount(static_cast<double>(*total));
        const auto percent = *total == 0 ? 100 : done * 100 / *total;
        text += ", " + std::to_string(percent) + "%";
    }
    text += ", " + amount(rate) + "/s";
    if (total && *total >= done && rate > 0)
        text += ", " + duration(static_cast<double>(*total - done) / rate) + " left";
    return text;
}

void ProgressLine::beginPhase(std::optional<std::uint64_t> total, ProgressClock::time_point now) {
    total_ = total;
    phaseStart_ = now;
}

void ProgressLine::update(std::uint64_t done, ProgressClock::time_point now) {
    // Counted from the start of the command, not of the phase, so later phases need no new delay.
    if (now - start_ < kFirstAfter) return;
    if (shown_ && now - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    shown_ = true;
    std::string line(kBackToLineStart);
    line.append(command_texts::kProgram).append(": ") +=
        progressText(done, total_, now - phaseStart_);
    write_(line.append(sequences::kEraseToRowEnd));
}

void ProgressLine::erase() {
    if (!shown_) return;
    // The next update then draws at once, without regard to the redraw interval.
    shown_ = false;
    std::string line(kBackToLineStart);
    write_(line.append(sequences::kEraseToRowEnd));
}

}  // namespace morvane

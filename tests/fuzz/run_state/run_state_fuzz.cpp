// A run's record read from any bytes: a complaint names a line the text has (or none), and
// what it read, written out again, reads back the same with no complaint and writes the same
// text again, whatever bytes its path and options hold.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "cli/run_state.hpp"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

int lineCount(std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
           (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = morvane::readRunState(text);
    if (const auto* complaint = std::get_if<morvane::RunStateComplaint>(&read)) {
        check(complaint->line >= 0 && complaint->line <= lineCount(text));
        check(!complaint->complaint.empty());
        return 0;
    }
    const morvane::RunState& state = std::get<morvane::RunState>(read);
    check(state.document.starts_with('/'));
    check(!state.destination.empty());
    check(state.progress.sheetsDone <= state.progress.frontsUntil);
    const std::string written = morvane::runStateText(state);
    const auto again = morvane::readRunState(written);
    check(std::holds_alternative<morvane::RunState>(again));
    check(std::get<morvane::RunState>(again) == state);
    check(morvane::runStateText(std::get<morvane::RunState>(again)) == written);
    return 0;
}

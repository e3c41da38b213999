#include "print/tray_capacity.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace morvane::tray_capacity {

namespace {

// The value of a key of a tray's "key=value;" list; nullopt when the key is not there.
std::optional<std::string_view> valueOf(std::string_view tray, std::string_view key) {
    while (!tray.empty()) {
        const std::size_t end = tray.find(';');
        const std::string_view pair = tray.substr(0, end);
        tray = end == std::string_view::npos ? std::string_view() : tray.substr(end + 1);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == key)
            return pair.substr(equals + 1);
    }
    return std::nullopt;
}

// A count of sheets: decimal digits only, more than none; nullopt for anything else, the
// negative "unknown" and "unlimited" values among them.
std::optional<int> sheetsOf(std::string_view text) {
    int sheets = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), sheets);
    if (error != std::errc() || end != text.data() + text.size() || sheets <= 0)
        return std::nullopt;
    return sheets;
}

}  // namespace

int capacityOf(const std::vector<std::string>& trays) {
    int smallest = 0;
    for (const std::string& tray : trays) {
        if (valueOf(tray, "type") == "sheetFeedManual") continue;
        const std::optional<std::string_view> capacity = valueOf(tray, "maxcapacity");
        if (!capacity) continue;
        if (const std::optional<int> sheets = sheetsOf(*capacity);
            sheets && (smallest == 0 || *sheets < smallest))
            smallest = *sheets;
    }
    return smallest;
}

}  // namespace morvane::tray_capacity

// A printer's tray values, on any bytes (one tray a line): the capacity is 0 or one that a tray
// says with its digits, and no other tray that is not a manual feed says a smaller one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "print/tray_capacity.hpp"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> trays(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            trays.emplace_back();
        else
            trays.back() += static_cast<char>(data[i]);
    }
    const int capacity = morvane::tray_capacity::capacityOf(trays);
    require(capacity >= 0);
    for (const std::string& tray : trays) {
        // Every tray alone says no less than all of them together.
        const int alone = morvane::tray_capacity::capacityOf({tray});
        require(alone == 0 || capacity != 0);
        require(alone == 0 || capacity <= alone);
    }
    if (capacity == 0) return 0;
    // Some tray's maxcapacity is written with these very digits, leading zeros aside.
    const std::string key = "maxcapacity=";
    bool found = false;
    for (const std::string& tray : trays) {
        for (std::size_t at = tray.find(key); at != std::string::npos;
             at = tray.find(key, at + 1)) {
            const std::size_t start = at + key.size();
            const std::string digits = tray.substr(start, tray.find(';', start) - start);
            const std::size_t first = digits.find_first_not_of('0');
            found = found || (first != std::string::npos &&
                              digits.substr(first) == std::to_string(capacity));
        }
    }
    require(found);
    return 0;
}

#pragma once
// The destinations already told that `morvane --setup` would teach the program how they stack,
// so that --print says it once for each, not every time. Kept in the XDG state directory rather
// than with the printers' profiles: having said a line is nothing known of a printer, and a
// section for it in printers.conf would read as a profile.

#include <string>
#include <vector>

namespace morvane {

class SetupTold {
public:
    // $XDG_STATE_HOME/morvane/setup-told, else ~/.local/state/morvane/setup-told; empty, which
    // keeps nothing, without an absolute HOME.
    static std::string defaultPath();

    // Reads the file at `path`, one destination's name or printer-uuid a line; a file that is
    // missing or cannot be read holds none.
    explicit SetupTold(std::string path);

    // Told under its name or, renamed or added again, under its printer's uuid.
    bool told(const std::string& destination, const std::string& uuid) const;
    // Adds both and writes the file anew: a temporary beside it, renamed over it, so that it is
    // never left half written. False when it cannot be written; the line is then said again next
    // time, which is better than failing to print for it.
    bool remember(const std::string& destination, const std::string& uuid);

private:
    std::string path_;
    std::vector<std::string> told_;
};

}  // namespace morvane

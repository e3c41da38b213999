#pragma once
// The printers' profiles as remembered in printers.conf, in the XDG configuration directory:
// plain text a person can read and edit, one section per destination, written whole or not at
// all.

#include <optional>
#include <string>
#include <vector>

#include "cli/printer_profile.hpp"

namespace morvane {

class PrinterProfiles {
public:
    // $XDG_CONFIG_HOME/morvane/printers.conf, else ~/.config/morvane/printers.conf.
    static std::string defaultPath();

    // Reads the file at `path`. A missing file holds no profile; a line that cannot be read is
    // told in complaints(), with its number, and otherwise ignored.
    explicit PrinterProfiles(std::string path);

    const std::string& path() const { return path_; }
    const std::vector<std::string>& complaints() const { return complaints_; }
    const std::vector<PrinterProfile>& all() const { return profiles_; }

    // The destination's profile: by the printer's uuid when both have one, else by its name.
    std::optional<PrinterProfile> find(const std::string& destination,
                                       const std::string& uuid) const;
    // Replaces what was known of the profile's destination.
    void remember(const PrinterProfile& profile);
    // False when nothing was known.
    bool forget(const std::string& destination, const std::string& uuid);
    // Writes the file anew, atomically; why it could not be written, when it could not.
    std::optional<std::string> save() const;

private:
    std::string path_;
    std::vector<std::string> complaints_;
    std::vector<PrinterProfile> profiles_;
};

}  // namespace morvane

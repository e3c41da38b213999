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
    // $XDG_CONFIG_HOME/morvane/printers.conf when that is an absolute path, else
    // ~/.config/morvane/printers.conf.
    static std::string defaultPath();

    // Reads the file at `path`. A missing file holds no profile; a file that cannot be read, and
    // each line that cannot be, is told in complaints() (lines for standard error, the file's
    // name and the line's number in them), and otherwise ignored.
    explicit PrinterProfiles(std::string path);

    const std::string& path() const { return path_; }
    const std::vector<std::string>& complaints() const { return complaints_; }
    const std::vector<PrinterProfile>& all() const { return profiles_; }

    // The destination's profile: by the printer's uuid when both have one, else by its name.
    // An empty uuid: the printer reports none.
    std::optional<PrinterProfile> find(const std::string& destination,
                                       const std::string& uuid) const;
    // Replaces what was known of the profile's printer, by the same rule as find.
    void remember(const PrinterProfile& profile);
    // False when nothing was known.
    bool forget(const std::string& destination, const std::string& uuid);
    // Writes the file anew, atomically, its directory made when missing; when it could not be
    // written, the line for standard error that says why, and the old file is as it was. A file
    // that could not be read is not written over.
    std::optional<std::string> save() const;

private:
    std::string path_;
    std::vector<std::string> complaints_;
    std::vector<PrinterProfile> profiles_;
    bool unreadable_ = false;  // it is there, but what it holds is not known
};

}  // namespace morvane

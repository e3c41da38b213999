#include "cli/printer_profiles.hpp"

#include <algorithm>
#include <cstdlib>

namespace morvane {

std::string PrinterProfiles::defaultPath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::string(config) + "/morvane/printers.conf";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/morvane/printers.conf";
}

PrinterProfiles::PrinterProfiles(std::string path) : path_(std::move(path)) {}

std::optional<PrinterProfile> PrinterProfiles::find(const std::string& destination,
                                                    const std::string& uuid) const {
    for (const PrinterProfile& profile : profiles_)
        if (!uuid.empty() && profile.uuid == uuid) return profile;
    for (const PrinterProfile& profile : profiles_)
        if (profile.destination == destination) return profile;
    return std::nullopt;
}

void PrinterProfiles::remember(const PrinterProfile& profile) {
    forget(profile.destination, profile.uuid);
    profiles_.push_back(profile);
}

bool PrinterProfiles::forget(const std::string& destination, const std::string& uuid) {
    const auto known = [&](const PrinterProfile& profile) {
        return profile.destination == destination || (!uuid.empty() && profile.uuid == uuid);
    };
    const auto before = profiles_.size();
    profiles_.erase(std::remove_if(profiles_.begin(), profiles_.end(), known), profiles_.end());
    return profiles_.size() != before;
}

std::optional<std::string> PrinterProfiles::save() const { return "not written yet"; }

}  // namespace morvane

#include "cli/printer_profiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli/command_messages.hpp"
#include "cli/profile_text.hpp"
#include "files/file_errors.hpp"
#include "files/file_failure.hpp"
#include "files/slot_numbers.hpp"
#include "files/whole_files.hpp"

namespace morvane {

namespace {

// A relative XDG_CONFIG_HOME is to be ignored: it would name another file in every directory.
bool absolute(const char* path) { return path != nullptr && *path == '/'; }

// One printer: the same uuid, where both know theirs; else the same name.
bool samePrinter(const PrinterProfile& profile, const std::string& destination,
                 const std::string& uuid) {
    if (!uuid.empty() && !profile.uuid.empty()) return profile.uuid == uuid;
    return profile.destination == destination;
}

}  // namespace

std::string PrinterProfiles::defaultPath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); absolute(config))
        return std::string(config) + "/morvane/printers.conf";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/morvane/printers.conf";
}

PrinterProfiles::PrinterProfiles(std::string path) : path_(std::move(path)) {
    const auto text = readWholeFile(path_);
    if (!text) {
        if (errno == ENOENT) return;
        unreadable_ = true;
        complaints_.push_back(
            errorLine(ShownFile::named(path_), errorForErrno(FileStep::Open, errno), errno));
        return;
    }
    ProfileText read = readProfileText(*text);
    profiles_ = std::move(read.profiles);
    for (const ProfileComplaint& complaint : read.complaints)
        complaints_.push_back(
            complaintLine(ShownFile::named(path_).with(":" + std::to_string(complaint.line)),
                          complaint.complaint));
}

std::optional<PrinterProfile> PrinterProfiles::find(const std::string& destination,
                                                    const std::string& uuid) const {
    // A queue renamed is still the printer of its uuid, before another that took its old name.
    for (const PrinterProfile& profile : profiles_)
        if (!uuid.empty() && profile.uuid == uuid) return profile;
    for (const PrinterProfile& profile : profiles_)
        if (samePrinter(profile, destination, uuid)) return profile;
    return std::nullopt;
}

void PrinterProfiles::remember(const PrinterProfile& profile) {
    // In the place of what it replaces, so that the file keeps the order its reader knows.
    const auto known = std::find_if(profiles_.begin(), profiles_.end(), [&](const auto& old) {
        return samePrinter(old, profile.destination, profile.uuid);
    });
    const auto at = known - profiles_.begin();
    forget(profile.destination, profile.uuid);
    profiles_.insert(
        profiles_.begin() + std::min(at, static_cast<std::ptrdiff_t>(profiles_.size())), profile);
}

bool PrinterProfiles::forget(const std::string& destination, const std::string& uuid) {
    const auto before = profiles_.size();
    std::erase_if(profiles_, [&](const PrinterProfile& profile) {
        return samePrinter(profile, destination, uuid);
    });
    return profiles_.size() != before;
}

std::optional<std::string> PrinterProfiles::save() const {
    // Written anew, the file would lose what it holds unseen.
    if (unreadable_)
        return complaintLine(ShownFile::named(path_),
                             "not written: it could not be read, and what it holds would be lost");
    try {
        replaceWholeFile(kDocumentSlot, path_, profileText(profiles_));
        return std::nullopt;
    } catch (const FileError& failed) {
        const FileFailure& failure = failed.failure();
        return errorLine(ShownFile::named(failure.name), failure.error, failure.systemError);
    }
}

}  // namespace morvane

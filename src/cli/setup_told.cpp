/*
 * Keeps destination names and printer uuids in one unmarked list, read from a file when the object
 * is made and written back whole by remember(). A lookup matches either kind of key.
 */
#include "cli/setup_told.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "files/file_failure.hpp"
#include "files/slot_numbers.hpp"
#include "files/whole_files.hpp"

namespace morvane {

std::string SetupTold::defaultPath() {
    // A relative XDG_STATE_HOME is passed over as if it were unset, and HOME is tried.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        return std::string(state) + "/morvane/setup-told";
    // Without a home of its own, nowhere: the line is said each time rather than kept under /.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return "";
    return std::string(home) + "/.local/state/morvane/setup-told";
}

SetupTold::SetupTold(std::string path) : path_(std::move(path)) {
    const auto text = path_.empty() ? std::nullopt : readWholeFile(path_);
    std::istringstream lines(text.value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) told_.push_back(line);
}

bool SetupTold::told(const std::string& destination, const std::string& uuid) const {
    // An empty key never matches, so a printer without a uuid is found by its name alone.
    const auto has = [&](const std::string& key) {
        return !key.empty() && std::find(told_.begin(), told_.end(), key) != told_.end();
    };
    return has(destination) || has(uuid);
}

bool SetupTold::remember(const std::string& destination, const std::string& uuid) {
    // A key holding a line break is left out, since reading it back would split it in two.
    // Checking told() inside the loop also keeps two equal keys from being added twice.
    for (const std::string& key : {destination, uuid})
        if (!key.empty() && key.find('\n') == std::string::npos && !told(key, ""))
            told_.push_back(key);
    std::string bytes;
    for (const std::string& key : told_) bytes += key + "\n";
    // Without a path the keys still count for as long as this object lives.
    if (path_.empty()) return false;
    try {
        // The user's own, as the state directory is.
        replaceWholeFile(kDocumentSlot, path_, bytes, S_IRUSR | S_IWUSR);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace morvane

#include "cli/setup_told.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace morvane {

namespace {

// Makes each missing directory of the file's, private to the user as XDG asks of its own.
bool makeDirectoriesOf(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::string SetupTold::defaultPath() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        return std::string(state) + "/morvane/setup-told";
    // Without a home of its own, nowhere: the line is said each time rather than kept under /.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return "";
    return std::string(home) + "/.local/state/morvane/setup-told";
}

SetupTold::SetupTold(std::string path) : path_(std::move(path)) {
    std::ifstream file(path_);
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) told_.push_back(line);
}

bool SetupTold::told(const std::string& destination, const std::string& uuid) const {
    const auto has = [&](const std::string& key) {
        return !key.empty() && std::find(told_.begin(), told_.end(), key) != told_.end();
    };
    return has(destination) || has(uuid);
}

bool SetupTold::remember(const std::string& destination, const std::string& uuid) {
    for (const std::string& key : {destination, uuid})
        if (!key.empty() && key.find('\n') == std::string::npos && !told(key, ""))
            told_.push_back(key);
    std::string bytes;
    for (const std::string& key : told_) bytes += key + "\n";
    if (path_.empty() || !makeDirectoriesOf(path_)) return false;
    std::string temporary = path_ + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temporary.c_str(), path_.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace morvane

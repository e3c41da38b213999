#include "files/replacement_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "files/file_system.hpp"

namespace morvane {

namespace {

constexpr std::string_view kPrefix = ".morvane-";
constexpr std::size_t kUniqueLength = 6;  // what mkostemp puts in place of XXXXXX

// The process a temporary's name gives, or nothing when the name is not one of ours.
std::optional<pid_t> writerOf(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || name.size() - dash - 1 != kUniqueLength)
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc{} || end != name.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void removeIfStale(int directory, const char* name) {
    const auto writer = writerOf(name);
    if (!writer || *writer == ::getpid() || !isGone(*writer)) return;
    const int fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // A process in another PID namespace that writes here has a number we cannot see: its lock
    // tells that it lives.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(directory, name, 0);
    closeDescriptor(fd);
}

}  // namespace

std::string replacementPattern(const std::string& target) {
    return directoryOf(target) + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
}

void removeStaleReplacements(const std::string& directory) noexcept {
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return;
    const int fd = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries))
        if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
            removeIfStale(fd, entry->d_name);
    ::closedir(entries);
}

}  // namespace morvane

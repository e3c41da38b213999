#include "files/replacement_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/temporary_files.hpp"

namespace morvane {

ReplacementFile::ReplacementFile(int slot, const std::string& target)
    : slot_(slot), name_(target), target_(target) {
    const auto fail = [&](int why) {
        raiseFailure(systemFailure(slot, FileStep::Create, why, target));
    };
    if (const auto link = linkStatusAt(target); link && S_ISLNK(link->st_mode)) {
        auto resolved = resolvedPath(target);
        if (!resolved) fail(errno);
        target_ = std::move(*resolved);
    }
    const std::optional<struct stat> old = statusAt(target_);
    std::string temporary = directoryOf(target_) + ".morvane-XXXXXX";
    fd_ = makeTemporaryFile(temporary);
    if (fd_ < 0) fail(errno);
    temporary_ = std::move(temporary);
    // The new file keeps the old one's permissions, and its owner where the system lets us.
    if (old) {
        if (::fchown(fd_, old->st_uid, old->st_gid) != 0) {
            // Only root may give a file away; the group may still be one of ours.
            [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), old->st_gid);
        }
    }
    if (::fchmod(fd_, old ? old->st_mode & 07777 : newFileMode()) != 0) {
        const int why = errno;
        removeTemporary();
        fail(why);
    }
}

ReplacementFile::~ReplacementFile() { removeTemporary(); }

void ReplacementFile::removeTemporary() noexcept {
    if (fd_ >= 0) closeDescriptor(fd_);
    fd_ = -1;
    if (!temporary_.empty()) removeName(temporary_);
    temporary_.clear();
}

int ReplacementFile::takeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void ReplacementFile::putInPlace() {
    if (!renameOver(temporary_, target_))
        raiseFailure(systemFailure(slot_, FileStep::Create, errno, name_));
    temporary_.clear();
}

}  // namespace morvane

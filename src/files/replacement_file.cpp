#include "files/replacement_file.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/replacement_names.hpp"
#include "files/temporary_files.hpp"

namespace morvane {

namespace {

constexpr int kMostLinksFollowed = 40;  // as the system follows, past which it says ELOOP

}  // namespace

ReplacementFile::ReplacementFile(int slot, const std::string& target)
    : slot_(slot), name_(target), target_(target) {
    // Each link is followed by hand, so that each is judged as open(2) would judge it; what is
    // replaced in the end is what the last one names.
    struct stat old {};
    for (int followed = 0;; ++followed) {
        if (!mayFollowDirectories(target_)) fail(errno);
        const auto link = linkStatusAt(target_);
        if (!link) {
            if (errno != ENOENT || followed > 0) fail(errno);
            break;
        }
        old = *link;
        if (!S_ISLNK(old.st_mode)) {
            oldExists_ = true;
            break;
        }
        if (followed == kMostLinksFollowed) fail(ELOOP);
        if (!mayFollowLink(target_, old)) fail(errno);
        const auto contents = linkContents(target_);
        if (!contents) fail(errno);
        target_ = contents->starts_with('/') ? *contents : directoryOf(target_) + *contents;
    }
    if (oldExists_ && !mayReplace(target_, old)) fail(errno);

    removeStaleReplacements(directoryOf(target_));
    std::string temporary = replacementPattern(target_);
    fd_ = makeTemporaryFile(temporary);
    if (fd_ < 0) fail(errno);
    temporary_ = std::move(temporary);
    // The lock tells a later run that this temporary is not stale, however our pid looks there.
    [[maybe_unused]] const int locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    // The new file keeps the old one's permissions, and its owner where the system lets us.
    if (oldExists_) {
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the group may still be one of ours.
            [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    if (::fchmod(fd_, oldExists_ ? old.st_mode & 07777 : newFileMode()) != 0) {
        const int why = errno;
        removeTemporary();
        fail(why);
    }
}

ReplacementFile::~ReplacementFile() { removeTemporary(); }

void ReplacementFile::fail(int why) const {
    raiseFailure(systemFailure(slot_, FileStep::Create, why, name_));
}

void ReplacementFile::removeTemporary() noexcept {
    if (fd_ >= 0) closeDescriptor(fd_);
    fd_ = -1;
    if (!temporary_.empty()) removeName(temporary_);
    temporary_.clear();
    if (!kept_.empty()) removeName(kept_);
    kept_.clear();
}

int ReplacementFile::takeDescriptor() {
    const int fd = duplicateDescriptor(fd_);
    if (fd < 0) fail(errno);
    return fd;
}

void ReplacementFile::beginFlush() noexcept { beginFlushToDisk(fd_); }

void ReplacementFile::flush() {
    if (!flushToDisk(fd_)) raiseFailure(systemFailure(slot_, FileStep::Write, errno, name_));
}

void ReplacementFile::putInPlace() {
    if (!renameOver(temporary_, target_)) fail(errno);
    temporary_.clear();
}

void ReplacementFile::putInPlaceKeepingOld() {
    if (oldExists_) {
        if (exchangeNames(temporary_, target_)) {
            swapped_ = true;
            return;
        }
        // A file system without the swap (EINVAL), or an old file that went meanwhile.
        if (errno != EINVAL && errno != ENOENT) fail(errno);
        if (errno == EINVAL) keepOldAside();
    }
    putInPlace();
    renamed_ = true;
}

void ReplacementFile::keepOldAside() noexcept {
    // The name is made new by the temporary made under it, then given to the old file.
    std::string name = replacementPattern(target_);
    const int placeholder = makeTemporaryFile(name);
    if (placeholder < 0) return;
    closeDescriptor(placeholder);
    if (removeName(name) && linkName(target_, name)) kept_ = std::move(name);
}

void ReplacementFile::takeBack() noexcept {
    if (swapped_ && exchangeNames(temporary_, target_)) swapped_ = false;
    if (!renamed_) return;
    if (!oldExists_ ? removeName(target_) : !kept_.empty() && renameOver(kept_, target_)) {
        renamed_ = false;
        kept_.clear();
    }
}

}  // namespace morvane

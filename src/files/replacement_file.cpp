#include "files/replacement_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/file_errors.hpp"
#include "files/file_failure.hpp"

namespace morvane {

namespace {

[[noreturn]] void failToCreate(int slot, const std::string& name, int systemError) {
    raiseFailure(
        {slot, FileStep::Create, systemError, errorForErrno(FileStep::Create, systemError), name});
}

// What a file made by open(2) with mode 0666 would get under the process's umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacementFile::ReplacementFile(int slot, const std::string& target)
    : slot_(slot), name_(target), target_(target) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) == nullptr) failToCreate(slot, target, errno);
        target_ = resolved;
    }
    struct stat old {};
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    const std::size_t slash = target_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    temporary_ = directory + ".morvane-XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int why = errno;
        temporary_.clear();
        failToCreate(slot, target, why);
    }
    // The new file keeps the old one's permissions, and its owner where the system lets us.
    if (replacing) {
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the group may still be one of ours.
            [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    if (::fchmod(fd_, replacing ? old.st_mode & 07777 : newFileMode()) != 0) {
        const int why = errno;
        removeTemporary();
        failToCreate(slot, target, why);
    }
}

ReplacementFile::~ReplacementFile() { removeTemporary(); }

void ReplacementFile::removeTemporary() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

int ReplacementFile::takeDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void ReplacementFile::putInPlace() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) failToCreate(slot_, name_, errno);
    temporary_.clear();
}

}  // namespace morvane

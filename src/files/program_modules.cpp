#include "files/program_modules.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_system.hpp"

namespace morvane {

namespace {

constexpr const char* kRunningProgram = "/proc/self/exe";
constexpr const char* kInstalledModules = "/lib/morvane/modules";

std::string systemReason(const std::string& name) { return name + ": " + std::strerror(errno); }

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether only root or the program's owner could have put the entry there (or changed it since).
bool trusted(const struct stat& info, uid_t programOwner, const std::string& name,
             std::string& failure) {
    if (info.st_uid != 0 && info.st_uid != programOwner) {
        failure = name + " belongs to neither root nor the owner of this program";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        failure = name + " can be written by others than its owner";
        return false;
    }
    return true;
}

// The one directory that the running program's modules may come from, and its owner; empty
// with the reason in `failure` when the kernel cannot say where the program is.
std::string moduleDirectory(uid_t& programOwner, std::string& failure) {
    char path[PATH_MAX];
    const ssize_t length = ::readlink(kRunningProgram, path, sizeof path - 1);
    struct stat program {};
    if (length <= 0 || ::stat(kRunningProgram, &program) != 0) {
        failure = std::string("where this program is cannot be read from ") + kRunningProgram;
        return {};
    }
    programOwner = program.st_uid;
    const std::string file(path, static_cast<std::size_t>(length));
    const std::string directory = file.substr(0, file.rfind('/'));
    // The build's own program, compared by the file and not by the name, which a link may give
    // differently.
    struct stat build {};
    struct stat built {};
    if (::stat(MORVANE_BUILD_DIRECTORY, &build) == 0 &&
        ::stat((directory.empty() ? std::string("/") : directory).c_str(), &built) == 0 &&
        sameFile(build, built))
        return MORVANE_BUILD_DIRECTORY;
    return directory.substr(0, directory.rfind('/')) + kInstalledModules;
}

// The module's file opened, once it and its directory have passed; -1 with the reason otherwise.
int openChecked(const std::string& directory, const char* module, uid_t programOwner,
                std::string& failure) {
    const std::string place = directory + "/" + module;
    const int folder = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        failure = systemReason(directory);
        return -1;
    }
    struct stat info {};
    int file = -1;
    if (::fstat(folder, &info) != 0) {
        failure = systemReason(directory);
    } else if (trusted(info, programOwner, directory, failure)) {
        // O_NONBLOCK: a fifo planted in the module's place is refused below, not waited on.
        file = ::openat(folder, module, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) failure = systemReason(place);
    }
    closeDescriptor(folder);
    if (file < 0) return -1;
    bool passed = false;
    if (::fstat(file, &info) != 0)
        failure = systemReason(place);
    else if (!S_ISREG(info.st_mode))
        failure = place + " is not a regular file";
    else
        passed = trusted(info, programOwner, place, failure);
    if (passed) return file;
    closeDescriptor(file);
    return -1;
}

// dlopen by a name of the descriptor's own loads the very file checked, whatever is renamed
// into the directory since.
void* loadChecked(int fd, const std::string& place, std::string& failure) {
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    void* loaded = ::dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
        const char* why = ::dlerror();
        std::string reason = why != nullptr ? why : "it cannot be loaded";
        if (reason.rfind(byDescriptor + ": ", 0) == 0) reason.erase(0, byDescriptor.size() + 2);
        failure = place + ": " + reason;
    }
    return loaded;
}

}  // namespace

void* moduleEntryIn(const std::string& directory, const char* module, const char* entry,
                    uid_t programOwner, std::string& failure) {
    failure.clear();
    const std::string place = directory + "/" + module;
    const int file = openChecked(directory, module, programOwner, failure);
    if (file < 0) return nullptr;
    void* found = nullptr;
    if (void* loaded = loadChecked(file, place, failure)) {
        found = ::dlsym(loaded, entry);
        if (found == nullptr) {
            failure = place + " is not one of this program's modules";
            ::dlclose(loaded);
        }
    }
    closeDescriptor(file);
    return found;
}

void* programModuleEntry(const char* module, const char* entry, std::string& failure) {
    uid_t owner = 0;
    const std::string directory = moduleDirectory(owner, failure);
    if (directory.empty()) return nullptr;
    return moduleEntryIn(directory, module, entry, owner, failure);
}

}  // namespace morvane

#include "files/program_modules.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The one directory that the running program's modules may come from, the program's owner and
// the directory above the program's; empty with the reason in `failure` when the kernel cannot
// say where the program is.
std::string moduleDirectory(uid_t& programOwner, std::string& top, std::string& failure) {
    const auto file = linkContents(kRunningProgram);
    const auto program = statusAt(kRunningProgram);
    if (!file || file->empty() || !program) {
        failure = std::string("where this program is cannot be read from ") + kRunningProgram;
        return {};
    }
    programOwner = program->st_uid;
    const std::string directory = file->substr(0, file->rfind('/'));
    top = directory.substr(0, directory.rfind('/'));
    // The build's own program, compared by the file and not by the name, which a link may give
    // differently; named as the kernel names it, as `top` is.
    const auto build = statusAt(MORVANE_BUILD_DIRECTORY);
    const auto built = statusAt(directory.empty() ? std::string("/") : directory);
    if (build && built && sameFile(*build, *built))
        return directory;
    return top + kInstalledModules;
}

// The directories between the module's and `top`: no one else may be able to move the module's
// directory away and put another in its place, so each is trusted as the directory is, or is
// sticky (as /tmp is), where no one moves what is not theirs. Those above the program's own
// directory as well need no check: whoever can write them could have changed the program.
bool trustedAbove(const std::string& directory, const std::string& top, uid_t programOwner,
                  std::string& failure) {
    std::string above = directory;
    for (std::size_t slash = above.rfind('/'); above.size() > 1 && slash != std::string::npos;
         slash = above.rfind('/')) {
        above.erase(std::max<std::size_t>(slash, 1));
        if (above == top || top.rfind(above + "/", 0) == 0) break;
        auto info = statusAt(above);
        if (!info) {
            failure = systemReason(above);
            return false;
        }
        if ((info->st_mode & S_ISVTX) != 0)
            info->st_mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
        if (!trusted(*info, programOwner, above, failure)) return false;
    }
    return true;
}

// The module's file opened, once it and its directory have passed; -1 with the reason otherwise.
int openChecked(const std::string& directory, const std::string& top, const char* module,
                uid_t programOwner, std::string& failure) {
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
    } else if (trusted(info, programOwner, directory, failure) &&
               trustedAbove(directory, top, programOwner, failure)) {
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

// Loaded by its full name: glibc knows a loaded object by the name it was opened with, so a name
// of the descriptor's (/proc/self/fd/N) could give back another module once opened under the
// same number. What the name holds cannot change between the check and the load, as only root or
// the program's owner can write the directory.
void* loadChecked(const std::string& place, std::string& failure) {
    void* loaded = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
        const char* why = ::dlerror();
        failure = why != nullptr ? why : place + " cannot be loaded";
    }
    return loaded;
}

}  // namespace

void* moduleEntryIn(const std::string& directory, const std::string& top, const char* module,
                    const char* entry, uid_t programOwner, std::string& failure) {
    failure.clear();
    const std::string place = directory + "/" + module;
    const int file = openChecked(directory, top, module, programOwner, failure);
    if (file < 0) return nullptr;
    void* found = nullptr;
    if (void* loaded = loadChecked(place, failure)) {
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
    std::string top;
    const std::string directory = moduleDirectory(owner, top, failure);
    if (directory.empty()) return nullptr;
    return moduleEntryIn(directory, top, module, entry, owner, failure);
}

}  // namespace morvane

/*
 * Loads a shared module kept beside the running program, or else in its module directory, and
 * gives back the address of one named entry in it.
 */
#include "files/program_modules.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace morvane {

namespace {

std::string programDirectory() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

// Callers must test the result, not failure, which may still hold the first place's reason when
// the second succeeded. On success the module stays loaded, because closing it could take the
// entry away with it.
void* programModuleEntry(const char* module, const char* entry, std::string& failure) {
    const std::string directory = programDirectory();
    failure.clear();
    for (const std::string& place :
         {directory + module, directory + MORVANE_MODULE_DIRECTORY + "/" + module}) {
        void* loaded = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            const char* why = ::dlerror();
            // The reason that matters is the one of a module that is there.
            if (failure.empty() || ::access(place.c_str(), F_OK) == 0)
                failure = why != nullptr ? why : place + " cannot be loaded";
            continue;
        }
        if (void* found = ::dlsym(loaded, entry)) return found;
        failure = place + " is not one of this program's modules";
        ::dlclose(loaded);
    }
    return nullptr;
}

}  // namespace morvane

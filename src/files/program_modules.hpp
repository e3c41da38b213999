#pragma once
// The program's modules: parts built as shared objects that it loads only when it needs them
// (the PDF library, the print service), so that no other run pays for loading what they link.
// A module is code that runs as whoever runs the program, so it is looked for in one directory
// only, never relative to the working directory nor along the library search path: the build
// tree's own directory for the program the build made there, and PREFIX/lib/morvane/modules
// for a program installed as PREFIX/bin/morvane. The place comes from the kernel's record of
// the running program's file, with no other to fall back on. A module is loaded only when it
// and its directory could have been put there by no one but root or the program's owner, as
// sudo has it for its plugins: neither owned by anyone else, nor writable by group or others.

#include <sys/types.h>

#include <string>

namespace morvane {

// The named entry of the module, or nullptr with what went wrong in `failure`.
void* programModuleEntry(const char* module, const char* entry, std::string& failure);

// The same from a given directory (a full path), for a program that `programOwner` owns: the
// checks and the load, without the finding of the directory. The directories above it are
// checked up to `top`, the one above the program's own directory, and not from there on.
void* moduleEntryIn(const std::string& directory, const std::string& top, const char* module,
                    const char* entry, uid_t programOwner, std::string& failure);

}  // namespace morvane

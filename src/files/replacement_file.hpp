#pragma once
// A file that takes the place of another only once it is whole: written under a temporary name
// in the same directory and renamed over the old one, as editors and `sort -o` do, so that an
// error or a signal part way leaves the old file as it was. The temporary is removed at every
// end but the rename.

#include <sys/types.h>

#include <string>

namespace morvane {

class ReplacementFile {
public:
    // Makes the empty temporary beside `target` (beside the file a symbolic link names, for one),
    // with the permissions the target has, or those of a new file when it is missing. A failure
    // is raised as the slot's Create failure, naming the target.
    ReplacementFile(int slot, const std::string& target);
    ~ReplacementFile();  // removes the temporary unless it was put in place; never throws
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The temporary's descriptor, for the slot that writes it; it is the caller's to close.
    int takeDescriptor();
    // Renames the temporary over the target. Raises the failure, naming the target.
    void putInPlace();

    const std::string& temporaryPath() const { return temporary_; }

private:
    void removeTemporary() noexcept;

    int slot_;
    std::string name_;       // the target as it was given, for the failures
    std::string target_;     // the file replaced: the target itself, or what its link names
    std::string temporary_;  // empty once renamed
    int fd_ = -1;
};

}  // namespace morvane

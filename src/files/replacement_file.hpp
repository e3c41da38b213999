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
    // with the permissions the target has, or those of a new file when it is missing. Refused
    // before anything is made: a target whose status cannot be learned, a link that this user may
    // not follow, an old file that may not be replaced where it stands. A failure is raised as the
    // slot's Create failure, naming the target. The stale temporaries of earlier runs beside the
    // target are removed first.
    ReplacementFile(int slot, const std::string& target);
    ~ReplacementFile();  // removes the temporary unless it was put in place; never throws
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // A descriptor of the temporary, for the slot that writes it; it is the caller's to close.
    int takeDescriptor();
    // Starts writing the temporary to the disk, so that the flushes of two overlap.
    void beginFlush() noexcept;
    // Writes the temporary to the disk, so that a crash after the rename cannot leave an empty
    // file in the old one's place. Raises the failure as a Write failure, naming the target.
    void flush();
    // Renames the temporary over the target. Raises the failure, naming the target.
    void putInPlace();
    // The same, but the old file is kept under the temporary's name until the end, for takeBack;
    // where the file system cannot swap two names, under a second name of the same pattern (a hard
    // link), where the system allows one.
    void putInPlaceKeepingOld();
    // Puts the old file back after putInPlaceKeepingOld (a missing one missing again); never
    // throws. The new file goes with the temporary.
    void takeBack() noexcept;

    const std::string& temporaryPath() const { return temporary_; }

private:
    void removeTemporary() noexcept;
    void keepOldAside() noexcept;
    [[noreturn]] void fail(int why) const;

    int slot_;
    std::string name_;       // the target as it was given, for the failures
    std::string target_;     // the file replaced: the target itself, or what its link names
    std::string temporary_;  // empty once renamed
    bool oldExists_ = false;
    bool swapped_ = false;  // the old file is under the temporary's name, the new one in place
    bool renamed_ = false;  // the new file is in place by a plain rename
    std::string kept_;      // the old file's second name then, or empty
    int fd_ = -1;           // held, and locked, until the temporary is gone or in place
};

}  // namespace morvane

#pragma once
// The outputs a split refuses before a byte is written: an output that is the document would
// overwrite pages before they are read, ODD the same file as EVEN would keep only the pages
// written last, a dangling symbolic link would have a file made wherever it points, and so would
// a link that another user planted in a shared directory (/tmp).

#include <functional>
#include <optional>
#include <string>

#include "files/file_slots.hpp"

namespace morvane {

// A refusal of the command line's own, reported as it stands.
struct Refusal {
    std::optional<std::string> name;
    std::string complaint;
};

// Throws a Refusal for an output that is a dangling symbolic link.
void refuseDanglingOutputs(const std::string& odd, const std::string& even);
// Throws a Refusal for an output that is a symbolic link this user may not follow as the system
// judges links for open(2) where it protects them: whatever the system's own setting, another
// user's link in a sticky directory that anyone may write. What cannot be looked at is raised as
// the slot's failure.
void refuseOthersLinks(const std::string& odd, const std::string& even);

// The same once the outputs are open, before a byte is written: a link planted between the look
// and the open (or a file put in place of one) would have been opened where the system does not
// judge links. `opened`: each output's identity, when it has one.
void refuseOthersLinksOpened(const std::string& odd, const std::optional<FileIdentity>& oddOpened,
                             const std::string& even, const std::optional<FileIdentity>& evenOpened,
                             const std::function<void()>& takeBack);

struct NamedFiles {
    const std::string& document;
    const std::string& odd;
    const std::string& even;
};

// Throws a Refusal for two of the three that are one file, by their identities, so that hard
// links and symbolic links count; only regular files have one here (both outputs may be
// /dev/null). takeBack first undoes what opening them did.
void refuseSameFiles(
    const NamedFiles& names, const std::optional<FileIdentity>& document,
    const std::optional<FileIdentity>& odd, const std::optional<FileIdentity>& even,
    const std::function<void()>& takeBack = [] {});

// The same before anything is opened for writing, by name: a file put in place would take the
// other's place, and two missing outputs of one name are one file too.
void refuseSameNames(const NamedFiles& names, const std::optional<FileIdentity>& document);

}  // namespace morvane

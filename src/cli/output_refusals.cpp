/*
 * Refuses a split's outputs for links that lead nowhere, links that another user planted, and
 * names that lead to one file. Names are judged before opening and identities afterwards, when the
 * caller's takeBack runs ahead of the throw. A file is known by its device and inode together, so
 * two paths to it compare equal. Before opening, a look that fails for another reason than a
 * missing path is raised as the slot's failure, from the errno which that look left.
 */
#include "cli/output_refusals.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "cli/command_messages.hpp"
#include "cli/command_request.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

namespace {

// Nothing for a path where nothing stands; what cannot be looked at ends the split there, before
// it has written anything, rather than be taken for missing.
std::optional<FileIdentity> identityAt(const std::string& path, bool regularOnly, int slot) {
    const auto info = statusAt(path);
    // ENOTDIR counts as missing too: a part of the path before its last name is no directory, so
    // nothing can stand there.
    if (!info && errno != ENOENT && errno != ENOTDIR)
        raiseFailure(systemFailure(slot, FileStep::Open, errno, path));
    if (!info || (regularOnly && !S_ISREG(info->st_mode))) return std::nullopt;
    return FileIdentity{info->st_dev, info->st_ino};
}

std::optional<FileIdentity> regularFileAt(const std::string& path, int slot) {
    return identityAt(path, true, slot);
}

// Where a file stands or would be made: the file when it is a regular one, else its directory.
std::optional<FileIdentity> standingOf(const std::string& path, int slot) {
    if (auto file = regularFileAt(path, slot)) return file;
    return identityAt(directoryOf(path), false, slot);
}

constexpr const char* kOthersLink = "not writing through another user's symlink";

// The names as the complaint shows them; standard input is never an output.
std::string shownName(const std::string& name) {
    return name == kStandardInputName ? std::string(kStandardInputShown)
                                      : ShownFile::named(name).text();
}

[[noreturn]] void refuseAsOne(const std::string& first, const std::string& second) {
    throw Refusal{std::nullopt,
                  shownName(first) + " and " + shownName(second) + " are the same file"};
}

}  // namespace

void refuseDanglingOutputs(const std::string& odd, const std::string& even) {
    for (const std::string* output : {&odd, &even})
        if (isDanglingSymlink(*output))
            throw Refusal{*output, "not writing through dangling symlink"};
}

void refuseOthersLinks(const std::string& odd, const std::string& even) {
    for (const auto& each : {std::pair{&odd, kOddSlot}, std::pair{&even, kEvenSlot}}) {
        // Named apart rather than bound: clang 14 lets no lambda take a structured binding.
        const std::string* output = each.first;
        const int slot = each.second;
        const auto refuse = [&] {
            // The errno is the one left by whichever check said no: EACCES means the link may not
            // be followed, and any other value that the look itself failed.
            if (errno != EACCES) raiseFailure(systemFailure(slot, FileStep::Open, errno, *output));
            throw Refusal{*output, kOthersLink};
        };
        if (!mayFollowDirectories(*output)) refuse();
        const auto link = linkStatusAt(*output);
        // An output that does not exist yet is no link, and passes.
        if (!link && errno != ENOENT && errno != ENOTDIR)
            raiseFailure(systemFailure(slot, FileStep::Open, errno, *output));
        if (link && S_ISLNK(link->st_mode) && !mayFollowLink(*output, *link)) refuse();
    }
}

void refuseOthersLinksOpened(const std::string& odd, const std::optional<FileIdentity>& oddOpened,
                             const std::string& even, const std::optional<FileIdentity>& evenOpened,
                             const std::function<void()>& takeBack) {
    // Whether the name still leads to the file that was opened, through links this user may
    // follow. A name that is gone by now counts as no.
    const auto stands = [](const std::string& name, const FileIdentity& opened) {
        const auto link = linkStatusAt(name);
        if (!link || !mayFollowDirectories(name)) return false;
        if (S_ISLNK(link->st_mode)) {
            if (!mayFollowLink(name, *link)) return false;
            const auto file = statusAt(name);
            // A link has an inode of its own, so it is the file behind it that must match.
            return file && FileIdentity{file->st_dev, file->st_ino} == opened;
        }
        return FileIdentity{link->st_dev, link->st_ino} == opened;
    };
    for (const auto& [name, opened] : {std::pair{&odd, &oddOpened}, std::pair{&even, &evenOpened}})
        if (*opened && !stands(*name, **opened)) {
            takeBack();
            throw Refusal{*name, kOthersLink};
        }
}

void refuseSameFiles(const NamedFiles& names, const std::optional<FileIdentity>& document,
                     const std::optional<FileIdentity>& odd,
                     const std::optional<FileIdentity>& even,
                     const std::function<void()>& takeBack) {
    // Both must be present, since two empty optionals would compare equal and make one file of two
    // outputs without an identity.
    const auto same = [](const auto& a, const auto& b) { return a && b && *a == *b; };
    const auto refuse = [&](const std::string& first, const std::string& second) {
        takeBack();
        refuseAsOne(first, second);
    };
    // The document goes first: when all three are one file, the complaint names the document and
    // ODD.
    if (same(document, odd)) refuse(names.document, names.odd);
    if (same(document, even)) refuse(names.document, names.even);
    if (same(odd, even)) refuse(names.odd, names.even);
}

void refuseSameNames(const NamedFiles& names, const std::optional<FileIdentity>& document) {
    const auto odd = regularFileAt(names.odd, kOddSlot);
    const auto even = regularFileAt(names.even, kEvenSlot);
    // Nothing has been opened yet, so the default takeBack, which does nothing, is enough.
    refuseSameFiles(names, document, odd, even);
    // One regular file found settles it: two names of the same file would both have led to it
    // above.
    if (odd || even) return;
    // Two missing outputs, out.txt and ./out.txt, share a directory and a base name, so they would
    // be made as one file. An output that exists but is not regular is judged in the same way, so
    // /dev/null given twice is refused here, though refuseSameFiles lets it pass.
    const auto oddStands = standingOf(names.odd, kOddSlot);
    if (oddStands && oddStands == standingOf(names.even, kEvenSlot) &&
        baseNameOf(names.odd) == baseNameOf(names.even))
        refuseAsOne(names.odd, names.even);
}

}  // namespace morvane

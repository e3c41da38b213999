#include "cli/output_refusals.hpp"

#include <sys/stat.h>

#include "cli/command_messages.hpp"
#include "cli/command_request.hpp"
#include "files/file_system.hpp"

namespace morvane {

namespace {

std::optional<FileIdentity> identityAt(const std::string& path, bool regularOnly) {
    const auto info = statusAt(path);
    if (!info || (regularOnly && !S_ISREG(info->st_mode))) return std::nullopt;
    return FileIdentity{info->st_dev, info->st_ino};
}

std::optional<FileIdentity> regularFileAt(const std::string& path) {
    return identityAt(path, true);
}

// Where a file stands or would be made: the file when it is a regular one, else its directory.
std::optional<FileIdentity> standingOf(const std::string& path) {
    if (auto file = regularFileAt(path)) return file;
    return identityAt(directoryOf(path), false);
}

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

void refuseSameFiles(const NamedFiles& names, const std::optional<FileIdentity>& document,
                     const std::optional<FileIdentity>& odd,
                     const std::optional<FileIdentity>& even,
                     const std::function<void()>& takeBack) {
    const auto same = [](const auto& a, const auto& b) { return a && b && *a == *b; };
    const auto refuse = [&](const std::string& first, const std::string& second) {
        takeBack();
        refuseAsOne(first, second);
    };
    if (same(document, odd)) refuse(names.document, names.odd);
    if (same(document, even)) refuse(names.document, names.even);
    if (same(odd, even)) refuse(names.odd, names.even);
}

void refuseSameNames(const NamedFiles& names, const std::optional<FileIdentity>& document) {
    const auto odd = regularFileAt(names.odd);
    const auto even = regularFileAt(names.even);
    refuseSameFiles(names, document, odd, even);
    if (!odd && !even && standingOf(names.odd) && standingOf(names.odd) == standingOf(names.even) &&
        baseNameOf(names.odd) == baseNameOf(names.even))
        refuseAsOne(names.odd, names.even);
}

}  // namespace morvane

/*
 * Writes the two halves of a split to temporary files and swaps them in together. prepare refuses
 * unsuitable names before open gives each slot its descriptor, and putInPlace moves the finished
 * files to their names, so the calls belong in that order. A target that exists and is not a
 * regular file is opened directly and leaves its replacement empty, which putInPlace allows for.
 */
#include "cli/replacement_outputs.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "cli/output_refusals.hpp"
#include "files/command_slots.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

const std::string& ReplacementOutputs::name(int slot) const {
    return slot == kOddSlot ? odd_ : even_;
}

void ReplacementOutputs::prepare(OutputSlots slots) {
    refuseDanglingOutputs(odd_, even_);
    refuseOthersLinks(odd_, even_);
    const CommandSlots& files = slots.files;
    refuseSameNames({document_, odd_, even_}, files.isRegularFile(kDocumentSlot)
                                                  ? files.identity(kDocumentSlot)
                                                  : std::nullopt);
}

void ReplacementOutputs::open(OutputSlots slots) {
    for (const int slot : {kOddSlot, kEvenSlot}) {
        CommandSlots& files = slot == kOddSlot ? slots.files : slots.even;
        const std::string& target = name(slot);
        const auto info = statusAt(target);
        // Only a missing target is acceptable here; with any other errno the kind of the old file
        // is unknown, so opening stops.
        if (!info && errno != ENOENT)
            raiseFailure(systemFailure(slot, FileStep::Create, errno, target));
        if (info && !S_ISREG(info->st_mode)) {
            files.openSlot(slot, target, Naming::AsPath);
            continue;
        }
        std::optional<ReplacementFile>& replacement = replacements_[slot == kOddSlot ? 0 : 1];
        replacement.emplace(slot, target);
        files.adoptDescriptor(slot, replacement->takeDescriptor(), Reading::AtPositions, target);
    }
}

void ReplacementOutputs::putInPlace() {
    for (std::optional<ReplacementFile>& replacement : replacements_)
        if (replacement) replacement->beginFlush();
    // Both are flushed before either name is touched, so a failed flush leaves the old files.
    for (std::optional<ReplacementFile>& replacement : replacements_)
        if (replacement) replacement->flush();
    auto& [odd, even] = replacements_;
    // With an output written directly there is no pair to undo, so a lone replacement goes
    // straight in.
    if (!odd || !even) {
        for (std::optional<ReplacementFile>& replacement : replacements_)
            if (replacement) replacement->putInPlace();
        return;
    }
    // Both outputs are new, or both old: the odd one's old file is kept until the even one is in.
    odd->putInPlaceKeepingOld();
    try {
        even->putInPlace();
    } catch (...) {
        // The even file failed, so the odd one is undone too and the same exception goes on.
        odd->takeBack();
        throw;
    }
}

}  // namespace morvane

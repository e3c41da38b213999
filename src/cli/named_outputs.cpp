/*
 * Opens a split's two outputs between two rounds of refusals: by name first, so that a refused
 * link is not opened, then by the identities of what was opened, since a name may have come to
 * lead elsewhere in between.
 */
#include "cli/named_outputs.hpp"

#include "cli/output_refusals.hpp"
#include "files/command_slots.hpp"
#include "files/file_system.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

const std::string& NamedOutputs::name(int slot) const { return slot == kOddSlot ? odd_ : even_; }

void NamedOutputs::prepare(OutputSlots slots) {
    refuseDanglingOutputs(odd_, even_);
    refuseOthersLinks(odd_, even_);
    slots.files.openSlot(kOddSlot, odd_, Naming::AsPath);
    slots.even.openSlot(kEvenSlot, even_, Naming::AsPath);
    const auto identity = [](const CommandSlots& files, int slot) {
        // A device or a pipe has no identity here, so it takes no part in the comparisons below.
        return files.isRegularFile(slot) ? files.identity(slot) : std::nullopt;
    };
    // An output this command made is taken away again.
    const auto takeBack = [&] {
        if (slots.files.createdByOpening(kOddSlot)) removeName(odd_);
        if (slots.even.createdByOpening(kEvenSlot)) removeName(even_);
    };
    const auto odd = identity(slots.files, kOddSlot);
    const auto even = identity(slots.even, kEvenSlot);
    refuseOthersLinksOpened(odd_, odd, even_, even, takeBack);
    refuseSameFiles({document_, odd_, even_}, identity(slots.files, kDocumentSlot), odd, even,
                    takeBack);
}

}  // namespace morvane

/*
 * Turns a failed file step into one value and throws it: systemFailure maps the errno to an error
 * number, and raiseFailure wraps the result in a FileError, whose location comes from placeOf.
 */
#include "files/file_failure.hpp"

#include <utility>

#include "files/slot_numbers.hpp"

namespace morvane {

Place placeOf(FileStep step, int slot) noexcept {
    switch (step) {
        case FileStep::Open:
        case FileStep::Create:
            // A slot that is neither the document nor the odd file gets the even file's place, and
            // that includes slot 0, which stands for a file outside the slots.
            return slot == kDocumentSlot ? Place::OpenDocument
                   : slot == kOddSlot    ? Place::OpenOdd
                                         : Place::OpenEven;
        case FileStep::Read: return Place::SplitRead;
        case FileStep::Write:
            return slot == kOddSlot ? Place::SplitWriteOdd : Place::SplitWriteEven;
        case FileStep::Cut: return Place::SplitCut;
        case FileStep::Close:
            return slot == kDocumentSlot ? Place::CloseDocument
                   : slot == kOddSlot    ? Place::CloseOdd
                                         : Place::CloseEven;
    }
    // Each named step returns above; this answers for a value outside the enumeration.
    return Place::StartUp;
}

FileFailure systemFailure(int slot, FileStep step, int systemError, std::string name) {
    return {slot, step, systemError, errorForErrno(step, systemError), std::move(name)};
}

void raiseFailure(FileFailure failure) {
    FileError error(std::move(failure));
    // The place the program stands at is the failure's own, for anything that asks afterwards.
    atPlace(static_cast<Place>(error.where().offset));
    throw error;
}

}  // namespace morvane

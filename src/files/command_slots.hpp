#pragma once
// The file slots as the command line sets them up, besides the files it opens by name:
// descriptors it already holds (standard input, a pipe, a temporary file), an output that keeps
// nothing, a look at the first bytes that gives them back, and what tells the open files apart.
// The split reads and writes them as it does any slots.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "files/file_slots.hpp"

namespace morvane {

class CommandSlots final : public FileSlots {
public:
    using FileSlots::FileSlots;

    // Opens a path for reading only: a document, which the split never writes, so that the
    // system (and whoever watches the file) sees it read, not opened for writing.
    void openForReading(int slot, std::string_view name) {
        openSlotAt(slot, name, Naming::AsPath, true);
    }
    // Puts a descriptor that is already open on a free slot; the slot owns it from then on. name:
    // what a failure on the slot calls the file.
    void adoptDescriptor(int slot, int fd, Reading reading, std::string_view name = {});
    // Opens a free slot as one that takes every write and keeps nothing: its position moves as
    // if the bytes were written. For an output a split must go through but nobody wants.
    void discardWrites(int slot, std::string_view name = {});
    // Gives back the last bytes that readBlock returned, so that the next reads return them
    // again: a look at a document's first bytes that must not take them from a pipe.
    void putBack(int slot, std::span<const std::uint8_t> bytes);
    // The open file's identity; nothing for a slot that is not open or keeps nothing.
    using FileSlots::identity;
    // Whether opening the slot made its file (it was missing).
    bool createdByOpening(int slot) const { return slots_[index(slot)].created; }
};

}  // namespace morvane

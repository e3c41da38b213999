#pragma once
// The three numbered file slots: 1 the document, 2 the odd-page file, 3 the even-page file.
// Each keeps its own 32-bit position even when two slots hold the same file.
// (Declarations the rest of the program relies on; the page splitter's owner fills in the rest.)

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane {

class FileSlots {
public:
    FileSlots();
    ~FileSlots();  // closes what is still open, never throws
    FileSlots(const FileSlots&) = delete;
    FileSlots& operator=(const FileSlots&) = delete;

    void openSlot(int slot, std::string_view name);
    std::optional<std::uint8_t> readByte(int slot);
    void writeByte(int slot, std::uint8_t byte);
    // Does nothing for a slot that is not open. A failing close frees the slot first, then raises.
    void closeSlot(int slot);
    bool isOpen(int slot) const;
};

}  // namespace morvane

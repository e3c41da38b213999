#pragma once
// The two outputs of a split. Each is numbered as the file slot it is written through, so the
// selector that a page break swaps names the slot that receives bytes now.

#include "files/slot_numbers.hpp"

namespace morvane {

enum class Output : int {
    Odd = kOddSlot,
    Even = kEvenSlot,
};

constexpr int slotOf(Output output) { return static_cast<int>(output); }

}  // namespace morvane

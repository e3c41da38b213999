#pragma once
// The two outputs of a split. Each is numbered as the file slot it is written through, so the
// selector that a page break swaps names the slot that receives bytes now.

namespace morvane {

enum class Output : int {
    Odd = 2,   // pages 1, 3, 5, ...
    Even = 3,  // pages 2, 4, 6, ...
};

constexpr int slotOf(Output output) { return static_cast<int>(output); }

}  // namespace morvane

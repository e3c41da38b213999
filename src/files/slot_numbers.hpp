#pragma once
// What the three file slots hold in a split. The numbers are the ones the full-screen program
// opens its files on, and the command line keeps them so that both run the same splitter.

namespace morvane {

inline constexpr int kDocumentSlot = 1;
inline constexpr int kOddSlot = 2;   // pages 1, 3, 5, ...
inline constexpr int kEvenSlot = 3;  // pages 2, 4, 6, ...

}  // namespace morvane

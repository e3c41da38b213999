#pragma once
// The byte that ends a page of a printer-ready document.

#include <cstdint>

namespace morvane {

inline constexpr std::uint8_t kFormFeed = 12;

}  // namespace morvane

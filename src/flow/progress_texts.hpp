#pragma once
// The two texts of the progress rows, shared by the progress screen's first drawing and the
// refresh after every page break.

#include <string_view>

namespace morvane {

inline constexpr std::string_view kOutputToText = "Output to - ";
inline constexpr std::string_view kNowWritingText = "Now writing page # ";

}  // namespace morvane

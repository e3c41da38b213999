#pragma once
// Text kept in a file of lines so that every byte of it comes back as it was: a backslash before
// a backslash and before each byte that means something where the text stands, and \xHH for a
// control byte. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// `quoted` are the bytes that mean something where the text goes (']' in a section's name);
// with `blankEnds`, a blank at either end is written \xHH too, for a value that a reader trims.
std::string escapedText(std::string_view text, std::string_view quoted, bool blankEnds);
// The text back; nothing when a byte of `quoted` or a control byte stands bare, or a backslash
// begins no escape of escapedText's.
std::optional<std::string> unescapedText(std::string_view escaped, std::string_view quoted);

}  // namespace morvane

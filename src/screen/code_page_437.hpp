#pragma once
// Code page 437, the character set of every text the program handles: its glyphs on the terminal,
// typed characters coming back from it, and file names handed to the file system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::cp437 {

// The character byte stands for: bytes 1-31 and 127 as their picture glyphs (1 is a smiling face),
// 128-255 as the accented letters, box drawing and symbols; 0 as U+0000, 32-126 as ASCII.
char32_t toUnicode(std::uint8_t byte);

// The byte for a character, if code page 437 has it. The picture glyphs map back to their bytes;
// ASCII characters and control codes below 32 map to themselves.
std::optional<std::uint8_t> fromUnicode(char32_t character);

// Appends the UTF-8 form of a character.
void appendUtf8(std::string& out, char32_t character);

// A text of code-page-437 bytes in UTF-8: bytes below 128 unchanged, 128-255 as their characters.
// This is how file names reach the file system.
std::string textToUtf8(std::string_view text);

}  // namespace morvane::cp437

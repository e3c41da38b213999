#pragma once
// Scripts of keys for the console's tests, written as a mix of plain text and named keys:
// {"abc", kLeft, ctrl('E'), kEnter}.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard.hpp"

namespace morvane::testing {

inline constexpr Key extendedKey(std::uint8_t scanCode) { return Key{0, scanCode}; }
inline constexpr Key ctrl(char letter) { return Key{static_cast<std::uint8_t>(letter - '@'), 0}; }

inline constexpr Key kEnter{13, 0};
inline constexpr Key kBackspace{8, 0};
inline constexpr Key kTab{9, 0};
inline constexpr Key kEsc{27, 0};
inline constexpr Key kLeft = extendedKey(scan::kLeft);
inline constexpr Key kRight = extendedKey(scan::kRight);
inline constexpr Key kHome = extendedKey(scan::kHome);
inline constexpr Key kEnd = extendedKey(scan::kEnd);
inline constexpr Key kIns = extendedKey(scan::kIns);
inline constexpr Key kDel = extendedKey(scan::kDel);
inline constexpr Key kCtrlLeft = extendedKey(scan::kCtrlLeft);
inline constexpr Key kCtrlRight = extendedKey(scan::kCtrlRight);
inline constexpr Key kCtrlEnd = extendedKey(scan::kCtrlEnd);

// One piece of a script: a text (each byte the character key with that code) or one key.
struct Strokes {
    Strokes(std::string_view text) {  // NOLINT: implicit, so scripts read naturally
        for (char c : text) keys.push_back(Key{static_cast<std::uint8_t>(c), 0});
    }
    Strokes(const char* text) : Strokes(std::string_view(text)) {}         // NOLINT
    Strokes(const std::string& text) : Strokes(std::string_view(text)) {}  // NOLINT
    Strokes(Key key) : keys{key} {}                                        // NOLINT
    std::vector<Key> keys;
};

using KeyScript = std::vector<Strokes>;

inline std::vector<Key> keysOf(const KeyScript& script) {
    std::vector<Key> keys;
    for (const Strokes& piece : script)
        keys.insert(keys.end(), piece.keys.begin(), piece.keys.end());
    return keys;
}

}  // namespace morvane::testing

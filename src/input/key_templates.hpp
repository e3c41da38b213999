#pragma once
// The escape sequences terminals send for keys that have no character, as data: one template per
// sequence, with `_` standing for the xterm modifier number (2 Shift, 3 Alt, 5 Ctrl, ...).

#include <optional>
#include <string_view>

#include "input/keyboard.hpp"

namespace morvane {

// The key for a complete CSI or SS3 sequence, when one of the templates names it. Modifiers the
// PC keyboard has no scan code for give nothing, so the sequence is dropped. `withAlt` adds Alt to
// whatever modifiers the sequence carries.
std::optional<Key> keyForSequence(std::string_view sequence, bool withAlt = false);

// xterm's modifier number (1 + 1 Shift + 2 Alt + 4 Ctrl + 8 Meta) applied to a character key, as
// the CSI u and modifyOtherKeys forms report them. Nothing when the PC keyboard has no such key.
std::optional<Key> keyForModifiedCharacter(char32_t character, int modifier);

// Alt with a character, as terminals send it: Esc, then the character.
std::optional<Key> altKeyFor(char32_t character);

}  // namespace morvane

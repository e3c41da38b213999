#pragma once
// The words a setting of two states is written with in the files the command line keeps
// (printers.conf, the run records) and read back from them, each in one place.

#include <array>
#include <optional>
#include <string_view>

#include "cli/command_request.hpp"

namespace morvane {

// One word for each state, the first for the first value.
template <typename Value>
struct WordChoice {
    std::array<std::string_view, 2> words;
    std::array<Value, 2> values;

    constexpr std::optional<Value> valueOf(std::string_view word) const {
        for (std::size_t at = 0; at < words.size(); ++at)
            if (words[at] == word) return values[at];
        return std::nullopt;
    }
    constexpr std::string_view wordOf(Value value) const {
        return value == values[0] ? words[0] : words[1];
    }
};

inline constexpr WordChoice<Stacking> kStackingWords{{"face-down", "face-up"},
                                                     {Stacking::FaceDown, Stacking::FaceUp}};
inline constexpr WordChoice<Binding> kBindingWords{{"long", "short"},
                                                   {Binding::Long, Binding::Short}};
inline constexpr WordChoice<bool> kYesOrNo{{"yes", "no"}, {true, false}};

}  // namespace morvane

/*
 * Settles the binding edge first, then lets short-edge binding reverse the printer's own need.
 */
#include "cli/back_turn.hpp"

namespace morvane {

Binding bindingOf(std::optional<Binding> given, bool landscape) {
    if (given) return *given;
    return landscape ? Binding::Short : Binding::Long;
}

bool backsTurned(bool rotateBacks, std::optional<Binding> binding, bool landscape) {
    // Unequal works as exclusive or: rotateBacks true with short-edge binding gives false.
    return rotateBacks != (bindingOf(binding, landscape) == Binding::Short);
}

EvenTurn evenTurnOf(bool rotateBacks, std::optional<Binding> binding) {
    return {backsTurned(rotateBacks, binding, false), backsTurned(rotateBacks, binding, true)};
}

}  // namespace morvane

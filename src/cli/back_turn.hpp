#pragma once
// Whether the backs are turned 180° in the job. A stack of fronts goes back into a one-sided
// printer turned over about one edge of the sheet; what a printer needs is learnt on a portrait
// sheet bound along its long edge. Pages bound along the sheet's short edge read the other way up
// on their backs when turned the same way, so that binding turns them once more.

#include <optional>

#include "cli/command_request.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

// The binding given, else as the pages' shape suggests: wider than tall, along the short edge.
Binding bindingOf(std::optional<Binding> given, bool landscape);

// rotateBacks: the printer's backs need turning for pages bound along the long edge.
bool backsTurned(bool rotateBacks, std::optional<Binding> binding, bool landscape);

// The answer for either shape, for a split that finds the shape as it reads the pages.
EvenTurn evenTurnOf(bool rotateBacks, std::optional<Binding> binding);

}  // namespace morvane

#pragma once
// A printer's state reasons, the keywords it reports ("media-jam-error, door-open-warning"), in
// words a user reads while a job waits. Pure.

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Each reason the list holds in words, in its order and each once; a keyword not known is kept
// as it is, made harmless for a terminal. Left out: "none", the service's own bookkeeping that
// means nothing to a user, and "paused" when pausedSaid (the line says it already).
std::vector<std::string> reasonsInWords(std::string_view reasons, bool pausedSaid = false);

}  // namespace morvane

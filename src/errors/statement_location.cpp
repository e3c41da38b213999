#include "errors/statement_location.hpp"

#include <atomic>

namespace morvane {

namespace {
// The split's reader may record a failing read's place while the thread that tells the split's
// progress records another.
std::atomic<Place> current = Place::StartUp;
}

void atPlace(Place place) noexcept { current.store(place, std::memory_order_relaxed); }

StatementLocation currentLocation() noexcept {
    return {kProgramSegment, static_cast<std::uint16_t>(current.load(std::memory_order_relaxed))};
}

}  // namespace morvane

#include "errors/statement_location.hpp"

namespace morvane {

namespace {
Place current = Place::StartUp;
}

void atPlace(Place place) noexcept { current = place; }

StatementLocation currentLocation() noexcept {
    return {kProgramSegment, static_cast<std::uint16_t>(current)};
}

}  // namespace morvane

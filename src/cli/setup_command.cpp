#include "cli/setup_command.hpp"

namespace morvane {

int setupFromCommandLine(const SetupRequest&) noexcept { return 1; }

}  // namespace morvane

#include "cli/resume_command.hpp"

namespace morvane {

int resumeFromCommandLine(const ResumeRequest&) noexcept { return 1; }

}  // namespace morvane

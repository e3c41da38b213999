#include "cli/test_sheet_dialogue.hpp"

namespace morvane {

LearntProfile learnFromTestSheet(const SetupRequest&) { return {std::nullopt, 1}; }

}  // namespace morvane

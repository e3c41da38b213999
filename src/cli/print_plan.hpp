#pragma once
// What `--print --dry-run` shows on standard output in place of printing: every sheet with the
// pages on its sides, the jobs that would be sent and how, where the stacking came from, and the
// words said between them. A selection's sheets are numbered through the whole run and show the
// document's own page numbers and the copy they belong to; batchSheets, when not 0, lists which
// sheets each batch of that many prints.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command_request.hpp"
#include "cli/stacking_choice.hpp"
#include "print/print_service.hpp"

namespace morvane {

struct PrintedHalves;
class SheetPlan;

std::string planShown(const PrintedHalves& halves, const SheetPlan& plan,
                      const std::string& destination, std::optional<PrintHalf> only,
                      const JobTicket& ticket, const StackingChoice& stacking,
                      std::uint64_t batchSheets = 0);

}  // namespace morvane

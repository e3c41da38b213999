#pragma once
// The test sheet of --setup: printed in two passes to the destination, with questions on the
// terminal between and after them, from whose answers the printer's profile is learnt.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "cli/command_request.hpp"
#include "cli/printer_profile.hpp"
#include "cli/setup_prompt.hpp"
#include "print/print_service.hpp"

namespace morvane {

// The profile learnt, or nothing when the user stopped (the status says how). Throws what
// printing throws.
struct LearntProfile {
    std::optional<PrinterProfile> profile;
    int status = 0;
};

// On the terminal, through the print service the program is set up for. Without a terminal, says
// so and learns nothing (status 1).
LearntProfile learnFromTestSheet(const SetupRequest& request);

struct SheetPacing {
    PrintClock::Clock::duration pollEvery = std::chrono::seconds(1);
    // How long a pass may stay as it is before the program says it is still waiting.
    PrintClock::Clock::duration patience = std::chrono::minutes(1);
};

// The same with the seams given; `say` writes a line to standard error. Throws PrintError for a
// failure of the service, and ProgramEnd for a signal that is not Ctrl-C.
LearntProfile learnFromTestSheet(const SetupRequest& request, PrintService& service,
                                 SetupPrompt& prompt, PrintClock& clock,
                                 const std::function<void(std::string_view)>& say,
                                 SheetPacing pacing = {});

}  // namespace morvane

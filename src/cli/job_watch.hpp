#pragma once
// What is told of a job while it is waited for: each change of what its line says, and once that
// it has not moved for long. A job that stays as it is is never cancelled on a timer, only said
// to be waiting, since a printer that stopped answering may yet come back.

#include <optional>
#include <string>

#include "cli/print_flow.hpp"

namespace morvane {

class JobWatch {
public:
    JobWatch(int job, PrintClock& clock, PrintClock::Clock::duration patience);
    // The line to tell now that the job's line is `now`, if there is one to tell.
    std::optional<std::string> lineFor(const std::string& now);

private:
    int job_;
    PrintClock& clock_;
    PrintClock::Clock::duration patience_;
    std::string shown_;
    PrintClock::Clock::time_point changed_;
    bool toldStill_ = false;
};

}  // namespace morvane

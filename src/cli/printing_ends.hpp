#pragma once
// How --print and --setup end when something stops them: no terminal to ask on, a failure of the
// print service, a signal or a fault, each told in one line with its exit status.

#include <functional>
#include <string>

namespace morvane {

// Runs `body` and gives its status, or tells what stopped it; `noTerminal` words the missing
// terminal for the command that needed it.
int statusOfPrinting(const std::function<int()>& body,
                     std::string (*noTerminal)(int systemError)) noexcept;

}  // namespace morvane

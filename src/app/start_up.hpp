#pragma once

namespace morvane {

// The program's entry: sets up the console, the break setting and the tone player, runs the main
// sequence and ends the process through the end steps. Returns the exit status.
int startUp();

}  // namespace morvane

#pragma once
// MORVANE run with arguments: a tool for scripts. No screen, no tunes, no terminal taken.

namespace morvane {

// Returns the exit status: 0 done, 1 an error, 2 a wrong command line, 128+n signal n.
int runCommandLine(int argc, char* argv[]);

}  // namespace morvane

#include "app/start_up.hpp"
#include "cli/command_line.hpp"

// Without arguments the full-screen program; with them, the command line for scripts.
int main(int argc, char* argv[]) {
    if (argc > 1) return morvane::runCommandLine(argc, argv);
    return morvane::startUp();
}

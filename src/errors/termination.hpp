#pragma once
// Ends that come from outside (SIGTERM, SIGHUP, SIGINT or SIGQUIT sent by another process). The
// handler only records the signal; the program notices it at its next safe point: between blocks
// of the split, when a wait for a key or for a tune is interrupted. `checkTermination` then throws
// ProgramEnd{Way::Signal}, so the split's pending bytes reach the files and the terminal is put
// back by the ordinary end path.

#include <csignal>

namespace morvane {

// Installs the handlers (without SA_RESTART, so blocking calls return EINTR).
void installTerminationHandlers();
// The signal received, or 0.
int terminationSignal() noexcept;
// Throws ProgramEnd{Way::Signal, signal} when a terminating signal has arrived.
void checkTermination();

}  // namespace morvane

#pragma once
// Which standard streams are the terminal that shows the screen.

namespace morvane {

// True when `fd` is the very terminal device open on `terminalFd`, not merely some terminal.
bool isSameTerminal(int fd, int terminalFd) noexcept;

// The key-wait prompt's pause of about a quarter of a second. It sleeps; a terminating signal
// cuts it short.
void keyWaitSleep() noexcept;

}  // namespace morvane

#include "app/start_up_streams.hpp"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "errors/termination.hpp"
#include "files/file_system.hpp"

namespace morvane {

bool isSameTerminal(int fd, int terminalFd) noexcept {
    if (fd < 0 || terminalFd < 0 || ::isatty(fd) != 1) return false;
    const auto stream = statusOf(fd);
    const auto terminal = statusOf(terminalFd);
    if (!stream || !terminal) return false;
    if (!S_ISCHR(stream->st_mode) || !S_ISCHR(terminal->st_mode)) return false;
    if (stream->st_rdev == terminal->st_rdev) return true;
    // The screen's terminal is usually open as /dev/tty, a device number of its own that stands
    // for the controlling terminal. A stream on the controlling terminal belongs to the same
    // session; any other terminal has none for us.
    const pid_t session = ::tcgetsid(terminalFd);
    return session != -1 && ::tcgetsid(fd) == session;
}

void keyWaitSleep() noexcept {
    timespec left{0, 250'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        if (terminationSignal() != 0) return;
    }
}

}  // namespace morvane

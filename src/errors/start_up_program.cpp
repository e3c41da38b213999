#include "errors/start_up_program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "errors/fatal_traps.hpp"
#include "errors/start_up_stand_ins.hpp"
#include "errors/start_up_streams.hpp"

namespace morvane {

namespace {

// What a fatal trap puts back: the terminal's settings from before the start, default colours
// and a visible cursor. Plain data, read from a signal handler.
struct FatalRestore {
    volatile int fd = -1;
    termios settings{};
};
FatalRestore fatalRestore;

void restoreAfterFatal() noexcept {
    const int fd = fatalRestore.fd;
    if (fd < 0) return;
    static constexpr char kReset[] = "\x1b[0m\x1b[?25h";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, kReset, sizeof kReset - 1);
    ::tcsetattr(fd, TCSANOW, &fatalRestore.settings);
}

// The terminal's settings as the user had them, read before the terminal is set up.
termios settingsBeforeStart() {
    termios settings{};
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::tcgetattr(fd, &settings);
        ::close(fd);
    }
    return settings;
}

}  // namespace

RunningProgram::RunningProgram()
    : startSettings_(settingsBeforeStart()), terminal_(Terminal::open()) {
    if (terminal_) {
        fatalRestore.settings = startSettings_;
        fatalRestore.fd = terminal_->fd();
        setFatalEndRestore(restoreAfterFatal);
    }
}

RunningProgram::~RunningProgram() { restoreTerminal(); }

void RunningProgram::startKeyboard(bool inputIsConsole) {
    keyboard_ = std::make_unique<stand_in::ByteKeyboard>(inputIsConsole ? terminal_->fd()
                                                                        : STDIN_FILENO);
}

Keyboard& RunningProgram::keyboard() {
    if (!keyboard_) keyboard_ = std::make_unique<stand_in::ByteKeyboard>(STDIN_FILENO);
    return *keyboard_;
}

void RunningProgram::startTones() { tunes_ = std::make_unique<stand_in::SilentTunes>(); }

void RunningProgram::runMainSequence() { endProgram(); }

void RunningProgram::closeSlot(int) {}

void RunningProgram::shutdownTones() noexcept {}

void RunningProgram::beforeReport() noexcept {}

void RunningProgram::keyWaitPause() noexcept { keyWaitSleep(); }

void RunningProgram::endScreen() noexcept { screen_.endScreen(); }

void RunningProgram::restoreTerminal() noexcept {
    if (restored_) return;
    restored_ = true;
    setFatalEndRestore(nullptr);
    fatalRestore.fd = -1;
    if (terminal_) terminal_->restore();
}

}  // namespace morvane

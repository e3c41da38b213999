#include "input/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "errors/message_table.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "screen/terminal_sequences.hpp"

namespace morvane {

namespace {

// What the signal handlers share with the program. Plain data only: a handler may read it at any
// moment, so the restore bytes are kept twice and switched with one store.
struct RestoreBytes {
    char text[48];
    std::size_t length;
};

struct Shared {
    volatile std::sig_atomic_t fd = -1;
    termios saved{};
    termios raw{};
    RestoreBytes bytes[2]{};
    volatile std::sig_atomic_t current = 0;
    volatile std::sig_atomic_t rawInForce = 0;
    volatile std::sig_atomic_t redrawWanted = 0;
    int wakeRead = -1;
    volatile std::sig_atomic_t wakeWrite = -1;
    struct sigaction previousResize {
    }, previousStop{}, previousContinue{};
};

Shared shared;
void (*volatile beforeStopHook)() noexcept = nullptr;

// False when the terminal did not take everything. A terminal that is not ready (EAGAIN, the
// descriptor left non-blocking) is waited for. Async-signal-safe.
bool writeAllSafely(int fd, const char* text, std::size_t length) noexcept {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// An interrupted set (a resize while the output drains) is made again; a draining set that
// fails all the same is made at once, so the modes come back whatever happens.
// Async-signal-safe.
void setModes(int fd, const termios& modes) noexcept {
    constexpr int kTries = 16;
    for (int tries = 0; tries < kTries; ++tries) {
        if (::tcsetattr(fd, TCSADRAIN, &modes) == 0) return;
        if (errno != EINTR) break;
    }
    for (int tries = 0; tries < kTries; ++tries) {
        if (::tcsetattr(fd, TCSANOW, &modes) == 0 || errno != EINTR) return;
    }
}

void wakeProgram() noexcept {
    if (shared.wakeWrite < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(shared.wakeWrite, &byte, 1);
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void putTerminalBack() noexcept {
    if (!shared.rawInForce) return;
    shared.rawInForce = 0;
    const RestoreBytes& restore = shared.bytes[shared.current];
    // Nobody is left to tell of a write that fails: the terminal is going or gone.
    writeAllSafely(shared.fd, restore.text, restore.length);
    setModes(shared.fd, shared.saved);
}

void takeTerminalAgain() noexcept {
    setModes(shared.fd, shared.raw);
    shared.rawInForce = 1;
    shared.redrawWanted = 1;
    wakeProgram();
}

extern "C" void onResize(int) {
    const int savedErrno = errno;
    shared.redrawWanted = 1;
    wakeProgram();
    errno = savedErrno;
}

extern "C" void onStop(int);

void installStopHandler() noexcept {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
}

// SIGTSTP from another process (Ctrl-Z itself arrives as a key, since ISIG is off): give the
// terminal back, stop for real, and take it again once continued.
extern "C" void onStop(int) {
    const int savedErrno = errno;
    const bool hadTerminal = shared.rawInForce;
    if (auto hook = beforeStopHook) hook();
    putTerminalBack();
    struct sigaction stopNow {};
    stopNow.sa_handler = SIG_DFL;
    sigemptyset(&stopNow.sa_mask);
    ::sigaction(SIGTSTP, &stopNow, nullptr);
    ::kill(::getpid(), SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
    installStopHandler();
    if (hadTerminal) takeTerminalAgain();
    errno = savedErrno;
}

}  // namespace

void setBeforeStop(void (*beforeStop)() noexcept) noexcept { beforeStopHook = beforeStop; }

namespace {

// Continued after a stop the program did not see (SIGSTOP): raw again, drawn anew.
extern "C" void onContinue(int) {
    const int savedErrno = errno;
    if (shared.rawInForce) setModes(shared.fd, shared.raw);
    shared.redrawWanted = 1;
    wakeProgram();
    errno = savedErrno;
}

void installSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in poll(2) wakes up and redraws
    action.sa_handler = onResize;
    ::sigaction(SIGWINCH, &action, &shared.previousResize);
    action.sa_handler = onContinue;
    ::sigaction(SIGCONT, &action, &shared.previousContinue);
    action.sa_handler = onStop;
    ::sigaction(SIGTSTP, &action, &shared.previousStop);
}

void removeSignalHandlers() {
    ::sigaction(SIGWINCH, &shared.previousResize, nullptr);
    ::sigaction(SIGCONT, &shared.previousContinue, nullptr);
    ::sigaction(SIGTSTP, &shared.previousStop, nullptr);
}

bool noTerminalAtAll(int error) {
    return error == ENXIO || error == ENOENT || error == ENODEV || error == ENOTTY;
}

}  // namespace

void restoreTerminalFromSignalHandler() noexcept { putTerminalBack(); }

TerminalTraits traitsFromEnvironment() {
    TerminalTraits traits;
    const char* colourTerm = std::getenv("COLORTERM");
    if (colourTerm &&
        (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
        traits.colours = ColourMode::TrueColour;
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term).starts_with("linux"))
        traits.cursor = CursorDialect::LinuxConsole;
    return traits;
}

std::unique_ptr<Terminal> Terminal::open() {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (noTerminalAtAll(errno)) return nullptr;
        raiseError(message::kRuntimeInitialization);
    }
    return adopt(fd, traitsFromEnvironment());
}

std::unique_ptr<Terminal> Terminal::adopt(int fd, TerminalTraits traits) {
    std::unique_ptr<Terminal> terminal(new Terminal(fd, traits));
    terminal->setUp();
    return terminal;
}

Terminal::Terminal(int fd, TerminalTraits traits) : fd_(fd), traits_(traits) {}

Terminal::~Terminal() {
    setTerminationWake(nullptr);
    restore();
    if (shared.wakeRead >= 0) ::close(shared.wakeRead);
    if (shared.wakeWrite >= 0) ::close(shared.wakeWrite);
    shared.wakeRead = -1;
    shared.wakeWrite = -1;
    shared.fd = -1;
    ::close(fd_);
}

void Terminal::setUp() {
    termios saved{};
    int pipeEnds[2];
    if (::tcgetattr(fd_, &saved) != 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd_);
        fd_ = -1;
        raiseError(message::kRuntimeInitialization);
    }
    termios raw = saved;
    // Every key reaches the program as it is typed: no echo, no line editing, Ctrl-C, Ctrl-Z and
    // Ctrl-\ as bytes rather than signals, Ctrl-S and Ctrl-Q as bytes rather than flow control,
    // Enter as 13. Output processing stays as the user had it.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    shared.fd = fd_;
    shared.saved = saved;
    shared.raw = raw;
    shared.wakeRead = pipeEnds[0];
    shared.wakeWrite = pipeEnds[1];
    shared.redrawWanted = 0;
    rebuildRestoreBytes();
    if (::tcsetattr(fd_, TCSADRAIN, &raw) != 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        shared.wakeRead = -1;
        shared.wakeWrite = -1;
        shared.fd = -1;
        ::close(fd_);
        fd_ = -1;
        raiseError(message::kRuntimeInitialization);
    }
    shared.rawInForce = 1;
    installSignalHandlers();
    handlersInstalled_ = true;
    setTerminationWake(&wakeProgram);
    readSize();

    std::string start(sequences::kResetColours);
    start += sequences::kClearTerminal;
    // The Linux console knows neither query; everything else answers DA1 at least, so the
    // answer to DA1 says that no other answer is coming.
    if (traits_.cursor == CursorDialect::Decscusr) {
        start += sequences::kAskCursorStyle;
        start += sequences::kAskAttributes;
    } else {
        attributesSeen_ = true;
    }
    send(start);
}

void Terminal::rebuildRestoreBytes() {
    std::string text(sequences::kResetColours);
    text += sequences::kShowCursor;
    text += sequences::userCursorShape(traits_.cursor, cursorStyle_);
    const int next = 1 - shared.current;
    RestoreBytes& slot = shared.bytes[next];
    slot.length = std::min(text.size(), sizeof slot.text);
    std::memcpy(slot.text, text.data(), slot.length);
    shared.current = next;
}

void Terminal::readSize() {
    winsize window{};
    if (::ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0)
        size_ = {window.ws_row, window.ws_col};
    else
        size_ = {};
}

int Terminal::wakeFd() const { return shared.wakeRead; }

std::string Terminal::readAvailable() {
    std::string bytes;
    // A terminal that never stops sending must not keep the caller here: it comes back for the
    // rest, and looks for a terminating signal in between.
    constexpr int kMostReads = 16;
    for (int reads = 0; reads < kMostReads && !hungUp_; ++reads) {
        pollfd ready{fd_, POLLIN, 0};
        const int count = ::poll(&ready, 1, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
        char buffer[4096];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            hungUp_ = true;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof buffer) break;
    }
    return bytes;
}

void Terminal::drainWake() {
    char buffer[64];
    while (::read(shared.wakeRead, buffer, sizeof buffer) > 0) {
    }
}

void Terminal::noteReply(const DecodedInput& reply) {
    if (reply.kind == DecodedInput::Kind::AttributesReply) attributesSeen_ = true;
    if (reply.kind == DecodedInput::Kind::CursorStyle && reply.cursorStyle != cursorStyle_) {
        cursorStyle_ = reply.cursorStyle;
        rebuildRestoreBytes();
    }
}

void Terminal::collectReplies(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    KeyDecoder decoder;
    while (!attributesSeen_ && !hungUp_ && shared.rawInForce) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fd_, POLLIN, 0};
        const int count = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        decoder.feed(readAvailable());
        while (auto input = decoder.next(std::chrono::milliseconds::zero())) noteReply(*input);
    }
}

bool Terminal::send(std::string_view bytes) {
    if (fd_ < 0) return false;
    return writeAllSafely(fd_, bytes.data(), bytes.size());
}

bool Terminal::takeRedrawRequest() {
    if (!shared.redrawWanted) return false;
    shared.redrawWanted = 0;
    drainWake();
    readSize();
    return true;
}

void Terminal::restore() {
    if (fd_ < 0) return;
    if (shared.rawInForce) collectReplies(std::chrono::milliseconds(150));
    // Given back before the handlers go: a stop in between then finds nothing left to undo.
    putTerminalBack();
    if (handlersInstalled_) removeSignalHandlers();
    handlersInstalled_ = false;
}

}  // namespace morvane

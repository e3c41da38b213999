/*
 * Starts a program on a pseudo-terminal in a fresh temporary directory and follows it until it
 * ends. The constructor sets up the directory, the emulator and the launch files, then start()
 * forks. From then on pump() is the one place that reads: it polls the terminal and the process
 * together and hands the bytes to feed(), which appends them to the transcript and runs them
 * through libvterm, whose callbacks write replies back or update the cursor and bell fields. The
 * waits call pump() in a loop, so the picture moves on only while a test is waiting. outputClosed_
 * and waitStatus_ record separately that the terminal and the process are finished.
 */
#include "e2e/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "screen/code_page_437.hpp"
#include "support/child_groups.hpp"
#include "support/pc_display.hpp"

namespace morvane::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the error from errno, so it must be called directly after the failed call, before another
// call can change it.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The default flags are tested first because libvterm sets them on top of a colour that is also
// marked as indexed or RGB; tested later, a default colour would pass for a chosen one.
TerminalColour fromVterm(const VTermColor& colour) {
    TerminalColour result;
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return result;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        result.kind = TerminalColour::Kind::indexed;
        result.index = colour.indexed.idx;
    } else {
        result.kind = TerminalColour::Kind::rgb;
        result.red = colour.rgb.red;
        result.green = colour.rgb.green;
        result.blue = colour.rgb.blue;
    }
    return result;
}

// Goes on after a short write and after EINTR, since write() may take only part of the bytes. Once
// start() has made the master non-blocking, a full terminal shows up here as EAGAIN.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // Waits for room, at most 100 ms at a time, so that the loop does not spin while the
            // program is slow to read.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;  // the program has gone; what it did not read no longer matters
        }
    }
}

// Gives an empty string for equal values, so that modeDifferences() can append the result for each
// flag word and still end up empty. Values are in octal: 5 and 4 for c_iflag read "c_iflag: 05
// before, 04 after; ".
std::string describeModes(const char* name, unsigned before, unsigned now) {
    if (before == now) return {};
    char line[96];
    std::snprintf(line, sizeof line, "%s: %#o before, %#o after; ", name, before, now);
    return line;
}

}  // namespace

// The emulator calls back into the session through these.
struct TerminalHooks {
    // Runs inside vterm_input_write(), that is, in the middle of feed(), when the program's output
    // contains a query. After hangUp() there is no terminal to answer on and the reply is dropped.
    static void output(const char* bytes, size_t length, void* user) {
        auto* session = static_cast<TerminalSession*>(user);
        if (session->master_ >= 0) writeAll(session->master_, std::string_view(bytes, length));
    }
    // Returns 1 also for properties that are not kept here: libvterm takes 0 as a refusal and
    // would not store the new value.
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* session = static_cast<TerminalSession*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) session->cursorShape_ = value->number;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<TerminalSession*>(user)->bells_;
        return 1;
    }
};

namespace {
// libvterm keeps the pointer to this table and not a copy, so it has to outlive the sessions. The
// entries are positional and must stay in the order of the library's struct. No damage callback is
// needed, as cell() reads the screen on demand.
const VTermScreenCallbacks screenCallbacks = {
    nullptr,                     // damage
    nullptr,                     // moverect
    nullptr,                     // movecursor
    TerminalHooks::setTermProp,  // settermprop
    TerminalHooks::bell,         // bell
    nullptr,                     // resize
    nullptr,                     // sb_pushline
    nullptr,                     // sb_popline
};
}  // namespace

int pcColour(const TerminalColour& colour) {
    switch (colour.kind) {
        case TerminalColour::Kind::byDefault: return -1;
        case TerminalColour::Kind::indexed:
            // Entries from 16 up, the colour cube and greys of a 256-colour palette, are not
            // matched, even where their RGB value would equal a PC colour.
            if (colour.index < 0 || colour.index > 15) return -1;
            for (int n = 0; n < 16; ++n) {
                // The low three bits of n choose the base colour and bit 3 makes it bright in both
                // numberings. If the table maps PC colour 1 to ANSI 4, index 12 is found at n = 9:
                // 4 + 8.
                if (testing::kAnsiNumberOfPcColour[static_cast<std::size_t>(n & 7)] + (n & 8) ==
                    colour.index) {
                    return n;
                }
            }
            return -1;
        case TerminalColour::Kind::rgb:
            // Only an exact match counts: a single channel off by one gives -1.
            for (int n = 0; n < 16; ++n) {
                if (testing::kPcPalette[static_cast<std::size_t>(n)] ==
                    testing::PcRgb{colour.red, colour.green, colour.blue}) {
                    return n;
                }
            }
            return -1;
    }
    return -1;
}

Launch morvane() {
    Launch launch;
    launch.program = MORVANE_BINARY;
    return launch;
}

// The order matters: the directory must exist before the launch files are written into it, and
// both the files and the emulator must be ready before start() lets the program run.
TerminalSession::TerminalSession(Launch launch) : rows_(launch.rows), columns_(launch.columns) {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-e2e-XXXXXX").string();
    // mkdtemp() replaces the six X's in place, so pattern is the template before the call and the
    // real path after it.
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    directory_ = pattern;

    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, TerminalHooks::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
    // Gives the emulator a second buffer for programs that switch to the alternate screen; without
    // it libvterm refuses the switch and both pictures would share one buffer.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    if (launch.program.empty()) launch.program = MORVANE_BINARY;
    for (const auto& [name, contents] : launch.files) writeFile(name, contents);
    start(launch);
}

// Kills and reaps only while the status has not been collected; after that the process number may
// belong to another process. The negative number addresses the whole group, which the child leads
// since login_tty() made it a session leader. SIGKILL cannot be caught, so the blocking wait comes
// to an end.
TerminalSession::~TerminalSession() {
    if (child_ > 0 && !waitStatus_) {
        // A wrapper killed first would leave the program running untraced; end it first.
        if (wrapped_) {
            if (const pid_t program = programPid(); program > 0) ::kill(program, SIGKILL);
        }
        ::kill(-child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        testing::forgetGroup(child_);
    }
    if (master_ >= 0) ::close(master_);
    if (inputPipe_ >= 0) ::close(inputPipe_);
    if (pidFd_ >= 0) ::close(pidFd_);
    if (vterm_ != nullptr) vterm_free(vterm_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

// Forks the program with the pseudo-terminal as its controlling terminal and leaves the parent
// with three descriptors: master_ for the screen and typing, inputPipe_ if a pipe was asked for,
// and pidFd_ for the program's end.
void TerminalSession::start(const Launch& launch) {
    // Everything the child needs is made before fork: it only calls async-signal-safe functions.
    std::vector<std::string> words = launch.wrapper;
    wrapped_ = !words.empty();
    for (auto& word : words) {
        if (auto at = word.find("{dir}"); at != std::string::npos) {
            // Only the first "{dir}" in a word is replaced; 5 is its length.
            word.replace(at, 5, directory_.string());
        }
    }
    // The command line is the wrapper's words, the program, then its arguments. execve() does not
    // search PATH, so the first word, the wrapper's if there is one, has to be a path.
    words.push_back(launch.program);
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, as envp does into pairs, so neither vector may change
    // from here to execve().
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child gets just these pairs and the launch's own, nothing from the environment the tests
    // run in.
    std::map<std::string, std::string> environment{
        {"TERM", "xterm-256color"},
        {"LANG", "C.UTF-8"},
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", directory_.string()},
        {"MORVANE_SOUND", "off"},
    };
    for (const auto& [name, value] : launch.environment) environment[name] = value;
    std::vector<std::string> pairs;
    for (const auto& [name, value] : environment) pairs.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& pair : pairs) envp.push_back(pair.data());
    envp.push_back(nullptr);

    std::string inputPath = launch.standardInputFile
                                ? (directory_ / *launch.standardInputFile).string()
                                : std::string();
    std::string outputPath = launch.standardOutputFile
                                 ? (directory_ / *launch.standardOutputFile).string()
                                 : std::string();
    std::string workDirectory = directory_.string();

    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps the write end out of the program. If it held a copy, it would never see
    // the end of its input after closeStandardInput().
    if (launch.standardInputPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) fail("pipe2");

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    int slave = -1;
    // The size is set at creation, so the program's first query already gets it. The master is
    // then made close-on-exec, as a copy held by the program would keep the terminal alive after
    // hangUp().
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) fail("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Taken before the fork, while the program cannot yet have changed anything; modeDifferences()
    // compares against it.
    if (::tcgetattr(slave, &modesAtStart_) != 0) fail("tcgetattr");

    const pid_t test = ::getpid();
    child_ = ::fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) {
        // The signal mask and ignored signals survive both fork and exec, so whatever the test
        // process has set is undone here.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD,
                      SIGWINCH}) {
            ::signal(s, SIG_DFL);
        }
        // Starts a new session and puts the terminal on descriptors 0, 1 and 2, so it has to
        // precede the redirections below. A failed preparation step exits with 126, a failed
        // execve() with 127, which tells the two apart in describeStatus().
        if (::login_tty(slave) != 0) ::_exit(126);
        testing::endWithTheTest(test);
        // dup2() leaves the new descriptor without close-on-exec, so standard input survives the
        // exec while the original pipe ends are closed.
        if (pipeEnds[0] >= 0) ::dup2(pipeEnds[0], 0);
        // Comes after the pipe, so the file wins if a launch asks for both.
        if (!inputPath.empty()) {
            int fd = ::open(inputPath.c_str(), O_RDONLY);
            if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(126);
            ::close(fd);
        }
        if (!outputPath.empty()) {
            // Only standard output goes to the file; standard error stays on the terminal and so
            // in the transcript.
            int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
            ::close(fd);
        }
        if (::chdir(workDirectory.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    testing::watchGroup(child_);
    ::close(slave);
    // The parent gives up its copies of the child's ends. With the slave still open here, reading
    // the master would never report EIO and pump() would never see the output close.
    if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
    // Stays -1 when no pipe was asked for, which turns writeStandardInput() and
    // closeStandardInput() into no-ops.
    inputPipe_ = pipeEnds[1];
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // This descriptor becomes readable when the child ends, which lets pump() wait for output and
    // for the end in a single poll().
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
    if (pidFd_ < 0) fail("pidfd_open");
}

void TerminalSession::feed(const char* bytes, std::size_t length) {
    transcript_.append(bytes, length);
    vterm_input_write(vterm_, bytes, length);
}

// Collects the status once; later calls return at once, since the number may be reused after
// reaping. While the child runs, WNOHANG yields 0 and nothing changes. wait4() is used for its
// resource usage, where Linux gives ru_maxrss in KiB.
void TerminalSession::collectStatus(bool block) {
    if (waitStatus_) return;
    int status = 0;
    rusage usage{};
    pid_t got = ::wait4(child_, &status, block ? 0 : WNOHANG, &usage);
    if (got == child_) {
        testing::forgetGroup(child_);
        waitStatus_ = status;
        peakMemoryKiB_ = usage.ru_maxrss;
    }
}

void TerminalSession::pump(std::chrono::milliseconds timeout) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    // The master, while open, takes slot 0, which the test of fds[0] below relies on. A finished
    // source is left out, because it would stay ready and make each poll() return at once.
    if (!outputClosed_) fds[count++] = pollfd{master_, POLLIN, 0};
    if (!waitStatus_) fds[count++] = pollfd{pidFd_, POLLIN, 0};
    if (count == 0) return;
    int ready = ::poll(fds.data(), count, static_cast<int>(timeout.count()));
    if (ready <= 0) return;
    if (!outputClosed_ && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char buffer[65536];
        // Reads until the non-blocking master has nothing left. EAGAIN then ends the loop without
        // marking the output as closed.
        for (;;) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                feed(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EIO: every holder of the terminal's other side has closed it, so all that the
            // program wrote has been read.
            if (n == 0 || errno == EIO) outputClosed_ = true;
            break;
        }
    }
    collectStatus(false);
}

// The condition is checked before any reading, so one that already holds succeeds even with a zero
// time-out. It gives up early only when the output is closed and the status is known, as until
// then either could still change the result.
bool TerminalSession::waitFor(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (outputClosed_ && waitStatus_) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // The cap of 200 ms has a condition on something other than the terminal, such as a file,
        // checked again even while the program writes nothing.
        pump(std::min(left, std::chrono::milliseconds(200)));
    }
}

bool TerminalSession::waitForText(int row, int column, std::string_view utf8,
                                  std::chrono::milliseconds timeout) {
    // The number of cells is the number of characters, not of bytes.
    int cells = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped: for C3 A9 (é), C3 counts and A9
    // does not, giving one cell. Characters two cells wide would be counted as one.
    for (unsigned char c : utf8) cells += (c & 0xC0) != 0x80 ? 1 : 0;
    return waitFor([&] { return text(row, column, cells) == utf8; }, timeout);
}

bool TerminalSession::waitForCursor(int row, int column, std::chrono::milliseconds timeout) {
    return waitFor([&] { return cursorRow() == row && cursorColumn() == column; }, timeout);
}

// Waits for the closed output as well as the status, so that the last bytes are in the transcript.
// If another process still holds the terminal open, the status comes back only after the full
// time-out; empty means the program is still running.
std::optional<int> TerminalSession::waitForExit(std::chrono::milliseconds timeout) {
    waitFor([&] { return outputClosed_ && waitStatus_.has_value(); }, timeout);
    return waitStatus_;
}

void TerminalSession::type(std::string_view bytes) {
    if (master_ >= 0) writeAll(master_, bytes);
}

// Unlike the master, the pipe is left blocking: more bytes than it can hold make this wait until
// the program reads.
void TerminalSession::writeStandardInput(std::string_view bytes) {
    if (inputPipe_ >= 0) writeAll(inputPipe_, bytes);
}

void TerminalSession::closeStandardInput() {
    if (inputPipe_ >= 0) ::close(inputPipe_);
    // Marks the pipe as closed, so that a second call, a later write and the destructor leave the
    // number alone.
    inputPipe_ = -1;
}

void TerminalSession::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes size before the program hears of it, so that the redraw is fed into a
    // screen of the new size.
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    // Linux signals the foreground group itself when TIOCSWINSZ changes the size; this signal goes
    // to the started process even when the size stays the same.
    if (!waitStatus_) ::kill(child_, SIGWINCH);
}

void TerminalSession::hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    // No more output can come, so pump() must not poll the closed descriptor, and waitForExit()
    // now depends on the status alone.
    outputClosed_ = true;
}

// With a wrapper, takes the first child listed for its main thread. Gives -1 when there is none
// yet or the list cannot be read; callers must check for that, as kill() with -1 would signal
// every process it may.
pid_t TerminalSession::programPid() const {
    if (!wrapped_) return child_;
    const std::string children =
        "/proc/" + std::to_string(child_) + "/task/" + std::to_string(child_) + "/children";
    std::ifstream in(children);
    long pid = -1;
    in >> pid;
    return in ? static_cast<pid_t>(pid) : -1;
}

// Does nothing once the status is collected, or while a wrapper has not yet started the program.
void TerminalSession::sendSignal(int signalNumber) {
    if (waitStatus_) return;
    const pid_t target = programPid();
    if (target > 0) ::kill(target, signalNumber);
}

// Translates to libvterm's counting from 0: row 25, column 80 is read at 24, 79. Outside the
// screen the result is a default cell, a blank in default colours. Only the first code point of a
// cell is kept, so combining marks are lost.
ScreenCell TerminalSession::cell(int row, int column) const {
    ScreenCell result;
    VTermScreenCell raw{};
    VTermPos pos{row - 1, column - 1};
    if (row < 1 || row > rows_ || column < 1 || column > columns_ ||
        vterm_screen_get_cell(screen_, pos, &raw) == 0) {
        return result;
    }
    result.glyph = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
    result.foreground = fromVterm(raw.fg);
    result.background = fromVterm(raw.bg);
    result.blink = raw.attrs.blink != 0;
    return result;
}

// Cells past the edge read as blanks: three cells from column 79 of 80 give two glyphs and a
// blank.
std::string TerminalSession::text(int row, int column, int length) const {
    std::string out;
    for (int c = column; c < column + length; ++c) cp437::appendUtf8(out, cell(row, c).glyph);
    return out;
}

// Looks at glyphs only, so a row of blanks on a coloured background is blank too.
bool TerminalSession::rowIsBlank(int row) const {
    for (int c = 1; c <= columns_; ++c) {
        if (cell(row, c).glyph != U' ') return false;
    }
    return true;
}

int TerminalSession::cursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.row + 1;
}

int TerminalSession::cursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.col + 1;
}

// Asks about the pen that the next character would be drawn with, not about cells already on the
// screen.
bool TerminalSession::penIsReset() const {
    VTermState* state = vterm_obtain_state(vterm_);
    VTermValue value{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) return false;
    for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_ITALIC,
                           VTERM_ATTR_UNDERLINE}) {
        vterm_state_get_penattr(state, attr, &value);
        // libvterm reports underline as a number, its style, and the other four as booleans, so a
        // different member of the union has to be read.
        if (attr == VTERM_ATTR_UNDERLINE ? value.number != 0 : value.boolean != 0) return false;
    }
    return true;
}

std::string TerminalSession::dump() const {
    std::ostringstream out;
    out << "screen " << columns_ << "x" << rows_ << ", cursor at row " << cursorRow() << " column "
        << cursorColumn() << (cursorVisible_ ? " (visible)" : " (hidden)");
    if (waitStatus_) out << ", program ended: " << describeStatus(waitStatus_);
    out << "\n";
    for (int r = 1; r <= rows_; ++r) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", r);
        out << number << rowText(r) << "|\n";
    }
    return out.str();
}

termios TerminalSession::modesNow() const {
    // On Linux the master side reports the modes of the terminal side the program uses.
    termios now{};
    ::tcgetattr(master_, &now);
    return now;
}

std::string TerminalSession::modeDifferences() const {
    const termios now = modesNow();
    const termios& was = modesAtStart_;
    std::string out;
    out += describeModes("c_iflag", was.c_iflag, now.c_iflag);
    out += describeModes("c_oflag", was.c_oflag, now.c_oflag);
    out += describeModes("c_cflag", was.c_cflag, now.c_cflag);
    out += describeModes("c_lflag", was.c_lflag, now.c_lflag);
    // Control characters are compared one by one, so that the message names the index that
    // changed, as in "c_cc[0]: 3 before, 0 after; ".
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (was.c_cc[i] != now.c_cc[i]) {
            out += "c_cc[" + std::to_string(i) + "]: " + std::to_string(was.c_cc[i]) + " before, " +
                   std::to_string(now.c_cc[i]) + " after; ";
        }
    }
    if (cfgetispeed(&was) != cfgetispeed(&now) || cfgetospeed(&was) != cfgetospeed(&now)) {
        out += "speeds differ; ";
    }
    return out;
}

// Replaces a file of the same name. The exception keeps a test from going on without its input.
void TerminalSession::writeFile(const std::string& name, std::string_view bytes) const {
    std::ofstream out(directory_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

// A file that cannot be opened gives no value, while an empty one gives an empty string, so a test
// can tell them apart.
std::optional<std::string> TerminalSession::readFile(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> TerminalSession::files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory is listed in no particular order; sorting lets tests compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string describeStatus(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

// An exit code of 3 gives 3, an end by SIGKILL (9) gives 137. A status that is neither gives -1,
// which no exit code can be.
int shellStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace morvane::e2e

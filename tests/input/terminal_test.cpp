#include "input/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "input/redirected_input.hpp"
#include "input/terminal_keyboard.hpp"
#include "screen/terminal_presenter.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose far end the test plays: what it writes is typed, what it reads is what
// the program sent.
class PseudoTerminal {
public:
    PseudoTerminal() {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
        ::tcgetattr(slave_, &original_);
        observer_ = ::dup(slave_);
    }
    ~PseudoTerminal() {
        ::close(master_);
        ::close(observer_);
    }
    // The end the program uses; Terminal::adopt takes it over.
    int programEnd() const { return slave_; }
    // Another descriptor of the same end, for looking at its modes.
    int observer() const { return observer_; }
    const termios& original() const { return original_; }

    // Returns once the bytes are there for the program to read.
    void type(std::string_view bytes) const {
        const int before = unreadBytes();
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        for (int i = 0; i < 2000 && unreadBytes() < before + static_cast<int>(bytes.size()); ++i)
            ::usleep(1000);
    }
    // Everything the program has sent so far. A marker written through the program's own end
    // comes out behind every byte written there before it.
    std::string sent() const {
        const std::string marker = "{sync " + std::to_string(++markers_) + "}";
        EXPECT_EQ(::write(observer_, marker.data(), marker.size()),
                  static_cast<ssize_t>(marker.size()));
        std::string bytes = sentUntil(marker);
        const auto at = bytes.rfind(marker);
        EXPECT_NE(at, std::string::npos) << "the marker never came back";
        if (at != std::string::npos) bytes.erase(at);
        return bytes;
    }
    // What another process sends, read until it holds `expected` (or a generous while has
    // passed: then the test fails on what came).
    std::string sentUntil(std::string_view expected) const {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (bytes.find(expected) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{master_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    termios modes() const {
        termios now{};
        ::tcgetattr(observer_, &now);
        return now;
    }
    int unreadBytes() const {
        int count = 0;
        ::ioctl(observer_, FIONREAD, &count);
        return count;
    }
    void setSize(int rows, int columns) const {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    int observer_ = -1;
    termios original_{};
    mutable int markers_ = 0;
};

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(Terminal, RawFromTheStartAndPutBackExactlyAtTheEnd) {
    PseudoTerminal pty;
    auto terminal = Terminal::adopt(pty.programEnd(), {});
    const termios raw = pty.modes();
    EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag, pty.original().c_oflag);  // output as the user had it

    const std::string start = pty.sent();
    EXPECT_NE(start.find("\x1b[2J"), std::string::npos);
    const auto style = start.find("\x1bP$q q\x1b\\");
    const auto attributes = start.find("\x1b[c");
    ASSERT_NE(style, std::string::npos);
    ASSERT_NE(attributes, std::string::npos);
    EXPECT_LT(style, attributes);  // DA1 behind, so its answer closes the replies

    pty.type("\x1b[?62;22c");  // a terminal that does not know the style query
    terminal->collectReplies(5s);
    terminal->restore();
    EXPECT_TRUE(sameModes(pty.modes(), pty.original()));
    const std::string end = pty.sent();
    EXPECT_NE(end.find("\x1b[0m"), std::string::npos);
    EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(end.find("\x1b[0 q"), std::string::npos);

    terminal->restore();
    EXPECT_EQ(pty.sent(), "");
    EXPECT_TRUE(sameModes(pty.modes(), pty.original()));
}

TEST(Terminal, TheLinuxConsoleIsNotAskedAndGetsItsOwnCursorBack) {
    PseudoTerminal pty;
    auto terminal = Terminal::adopt(pty.programEnd(), {{}, CursorDialect::LinuxConsole});
    const std::string start = pty.sent();
    EXPECT_EQ(start.find("\x1bP"), std::string::npos);
    EXPECT_EQ(start.find("\x1b[c"), std::string::npos);
    terminal->restore();
    EXPECT_NE(pty.sent().find("\x1b[?0c"), std::string::npos);
}

TEST(Terminal, TheReportedCursorStyleIsPutBack) {
    PseudoTerminal pty;
    auto terminal = Terminal::adopt(pty.programEnd(), {});
    TextScreen screen;
    TerminalPresenter presenter(screen, terminal.get(), terminal->traits());
    TerminalKeyboard keyboard(*terminal, presenter);
    pty.sent();
    pty.type("\x1bP1$r2 q\x1b\\\x1b[?64;1c");
    keyboard.discardTyped();
    EXPECT_EQ(terminal->startCursorStyle(), 2);
    presenter.finish();
    EXPECT_NE(pty.sent().find("\x1b[2 q"), std::string::npos);
}

TEST(Terminal, RepliesNobodyReadIsTakenBeforeTheShellGetsTheTerminal) {
    PseudoTerminal pty;
    auto terminal = Terminal::adopt(pty.programEnd(), {});
    pty.sent();
    pty.type("\x1bP1$r6 q\x1b\\\x1b[?65;1c");
    terminal->restore();
    EXPECT_EQ(pty.unreadBytes(), 0);
    EXPECT_NE(pty.sent().find("\x1b[6 q"), std::string::npos);
}

TEST(Terminal, AResizeIsNoticedAndTheSizeReadAgain) {
    PseudoTerminal pty;
    auto terminal = Terminal::adopt(pty.programEnd(), {});
    EXPECT_EQ(terminal->size(), (TerminalSize{25, 80}));
    EXPECT_FALSE(terminal->takeRedrawRequest());
    pty.setSize(30, 100);
    ::raise(SIGWINCH);
    pollfd wake{terminal->wakeFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&wake, 1, 0), 1);  // a sleeping wait would wake up
    EXPECT_TRUE(terminal->takeRedrawRequest());
    EXPECT_EQ(terminal->size(), (TerminalSize{30, 100}));
    EXPECT_FALSE(terminal->takeRedrawRequest());
    terminal->restore();
}

TEST(Terminal, AStopFromOutsideGivesTheTerminalBackAndAContinueTakesItAgain) {
    PseudoTerminal pty;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process group of its own, with its parent in the session: the system stops only
        // process groups that are not orphaned.
        ::setpgid(0, 0);
        auto terminal = Terminal::adopt(pty.programEnd(), {});
        // The continue wakes the terminal's waits; then the screen is to be drawn anew.
        pollfd wake{terminal->wakeFd(), POLLIN, 0};
        while (::poll(&wake, 1, 20'000) < 0 && errno == EINTR) {
        }
        const bool redraw = terminal->takeRedrawRequest();
        terminal->restore();
        ::_exit(redraw ? 0 : 1);
    }
    // The child is raw once its start-up bytes arrive.
    EXPECT_NE(pty.sentUntil("\x1b[c").find("\x1b[c"), std::string::npos);
    ::kill(child, SIGTSTP);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(sameModes(pty.modes(), pty.original()));
    EXPECT_NE(pty.sent().find("\x1b[?25h"), std::string::npos);

    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(sameModes(pty.modes(), pty.original()));
}

TEST(Terminal, WithoutAControllingTerminalThereIsNone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();  // a new session has no controlling terminal
        ::_exit(Terminal::open() == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Terminal, OneThatCannotBeSetUpIsAStartUpFailure) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    try {
        Terminal::adopt(ends[0], {});  // not a terminal at all: it has no modes to set
        ADD_FAILURE() << "no failure raised";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
        EXPECT_EQ(end.code(), 0x9801);
    }
    EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1);  // the descriptor taken over was closed
}

TEST(TerminalTraits, ComeFromTheEnvironment) {
    struct Case {
        const char* colourTerm;  // nullptr: not set
        const char* term;
        ColourMode colours;
        CursorDialect cursor;
    };
    const Case cases[] = {
        {"truecolor", "xterm-256color", ColourMode::TrueColour, CursorDialect::Decscusr},
        {"24bit", "xterm", ColourMode::TrueColour, CursorDialect::Decscusr},
        {"yes", "xterm-256color", ColourMode::Standard16, CursorDialect::Decscusr},
        {nullptr, "screen", ColourMode::Standard16, CursorDialect::Decscusr},
        {nullptr, "linux", ColourMode::Standard16, CursorDialect::LinuxConsole},
        {"truecolor", "linux-16color", ColourMode::TrueColour, CursorDialect::LinuxConsole},
        {nullptr, nullptr, ColourMode::Standard16, CursorDialect::Decscusr},
    };
    const char* savedColourTerm = std::getenv("COLORTERM");
    const char* savedTerm = std::getenv("TERM");
    const std::string colourTermBefore = savedColourTerm ? savedColourTerm : "";
    const std::string termBefore = savedTerm ? savedTerm : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.colourTerm ? c.colourTerm : "-") << " " << (c.term ? c.term : "-"));
        c.colourTerm ? ::setenv("COLORTERM", c.colourTerm, 1) : ::unsetenv("COLORTERM");
        c.term ? ::setenv("TERM", c.term, 1) : ::unsetenv("TERM");
        const TerminalTraits traits = traitsFromEnvironment();
        EXPECT_EQ(traits.colours, c.colours);
        EXPECT_EQ(traits.cursor, c.cursor);
    }
    savedColourTerm ? ::setenv("COLORTERM", colourTermBefore.c_str(), 1) : ::unsetenv("COLORTERM");
    savedTerm ? ::setenv("TERM", termBefore.c_str(), 1) : ::unsetenv("TERM");
}

class KeyboardOnTerminal : public ::testing::Test {
protected:
    KeyboardOnTerminal()
        : terminal_(Terminal::adopt(pty_.programEnd(), {})),
          presenter_(screen_, terminal_.get(), terminal_->traits()),
          keyboard_(*terminal_, presenter_) {
        pty_.type("\x1b[?62c");
    }
    ~KeyboardOnTerminal() override { presenter_.finish(); }

    PseudoTerminal pty_;
    std::unique_ptr<Terminal> terminal_;
    TextScreen screen_;
    TerminalPresenter presenter_;
    TerminalKeyboard keyboard_;
};

TEST_F(KeyboardOnTerminal, KeysTypedAheadArriveInOrderAndRepliesAreNotKeys) {
    pty_.type("a\x1b[1;5D\xc3\xa9\r");
    const Key expected[] = {{'a', 0}, {0, scan::kCtrlLeft}, {130, 0}, {13, 0}};
    for (const Key& key : expected) {
        const KeyEvent event = keyboard_.wait();
        ASSERT_EQ(event.kind, KeyEvent::Kind::Key);
        EXPECT_EQ(event.key, key);
    }
    EXPECT_EQ(keyboard_.poll().kind, KeyEvent::Kind::None);
}

TEST_F(KeyboardOnTerminal, PollNeverWaitsAndHoldsAHalfSequence) {
    EXPECT_EQ(keyboard_.poll().kind, KeyEvent::Kind::None);
    pty_.type("\x1b[1;");
    EXPECT_EQ(keyboard_.poll().kind, KeyEvent::Kind::None);
    pty_.type("5C");
    const KeyEvent event = keyboard_.wait();
    EXPECT_EQ(event.key, (Key{0, scan::kCtrlRight}));
}

TEST_F(KeyboardOnTerminal, ALoneEscIsTheEscKeyOnceTheTerminalStaysQuiet) {
    pty_.type("\x1b");
    const auto before = std::chrono::steady_clock::now();
    const KeyEvent event = keyboard_.wait();
    EXPECT_EQ(event.key, (Key{27, 0}));
    EXPECT_GE(std::chrono::steady_clock::now() - before, KeyDecoder::kEscapeWait - 1ms);
}

TEST_F(KeyboardOnTerminal, DiscardDropsTypedKeysOnly) {
    pty_.type("xyz\x1bP1$r3 q\x1b\\");
    keyboard_.discardTyped();
    EXPECT_EQ(keyboard_.poll().kind, KeyEvent::Kind::None);
    EXPECT_EQ(terminal_->startCursorStyle(), 3);
}

// The keyboard rings nothing itself: the editor beeps at the refused key (after any tune), and
// a discard throws it away in silence.
TEST_F(KeyboardOnTerminal, ACharacterCodePage437LacksIsARefusedKeyThatRingsNothingHere) {
    pty_.sent();
    pty_.type(
        "\xe2\x82\xac"
        "b");
    EXPECT_EQ(keyboard_.wait().key, (Key{0, scan::kRefusedCharacter}));
    EXPECT_EQ(keyboard_.wait().key, (Key{'b', 0}));
    pty_.type("\xe2\x82\xac");
    keyboard_.discardTyped();
    EXPECT_EQ(keyboard_.poll().kind, KeyEvent::Kind::None);
    presenter_.frame();
    EXPECT_EQ(pty_.sent().find('\a'), std::string::npos);
}

TEST_F(KeyboardOnTerminal, AWaitSendsTheFrameFirst) {
    screen_.printItem("ready");
    pty_.type("k");
    keyboard_.wait();
    EXPECT_NE(pty_.sent().find("ready"), std::string::npos);
}

TEST(RedirectedInput, EveryByteIsAKeyThenTheEndForGood) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const char bytes[] = {'a', '\r', '\x1b', '\0', '\xe9'};
    ASSERT_EQ(::write(ends[1], bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    ::close(ends[1]);
    int frames = 0;
    RedirectedInput input(ends[0], [&] { ++frames; });
    const Key expected[] = {{'a', 0}, {13, 0}, {27, 0}, {0, scan::kCtrl2}, {0xe9, 0}};
    for (const Key& key : expected) {
        const KeyEvent event = input.poll();
        ASSERT_EQ(event.kind, KeyEvent::Kind::Key);
        EXPECT_EQ(event.key, key);
    }
    EXPECT_EQ(input.wait().kind, KeyEvent::Kind::EndOfInput);
    EXPECT_EQ(input.poll().kind, KeyEvent::Kind::EndOfInput);
    EXPECT_EQ(frames, 1);
    ::close(ends[0]);
}

// Whether a thread of this process falls asleep in the system (state S), watched until it does,
// until it has finished, or for a generous while.
bool waitUntilAsleep(pid_t thread, const std::atomic<bool>& finished) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat(path);
        std::string line;
        std::getline(stat, line);
        // The state follows the command name, which ends with the last ')'.
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S')
            return true;
        std::this_thread::yield();
    }
    return false;
}

// A parent may hand the program a pipe left in non-blocking mode: no byte there yet is not its end.
TEST(RedirectedInput, ANonBlockingPipeWithNothingYetWaitsForTheNextByte) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    RedirectedInput input(ends[0]);
    std::atomic<pid_t> readerThread{0};
    std::atomic<bool> returned{false};
    KeyEvent first;
    std::thread reader([&] {
        readerThread = ::gettid();
        first = input.wait();
        returned = true;
    });
    // The byte is written only once the reader sleeps in the system, waiting for it.
    while (readerThread == 0) std::this_thread::yield();
    const bool slept = waitUntilAsleep(readerThread, returned);
    EXPECT_EQ(::write(ends[1], "q", 1), 1);
    ::close(ends[1]);
    reader.join();
    EXPECT_TRUE(slept) << "the wait came back before any byte was there";
    EXPECT_EQ(first.kind, KeyEvent::Kind::Key);
    EXPECT_EQ(first.key, (Key{'q', 0}));
    EXPECT_EQ(input.wait().kind, KeyEvent::Kind::EndOfInput);
    ::close(ends[0]);
}

// The program's key poll on input that is not typed: nothing there yet is not "no key", so it
// sleeps until the next byte comes, on a pipe and on a socket alike, and then gives the end.
TEST(RedirectedInput, KeyPollWaitsForTheNextByteOfAStream) {
    for (const bool socket : {false, true}) {
        int ends[2];
        ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0);
        int frames = 0;
        RedirectedInput input(ends[0], [&] { ++frames; });
        std::atomic<pid_t> readerThread{0};
        std::atomic<bool> returned{false};
        KeyEvent first;
        std::thread reader([&] {
            readerThread = ::gettid();
            first = input.keyPoll();
            returned = true;
        });
        while (readerThread == 0) std::this_thread::yield();
        const bool slept = waitUntilAsleep(readerThread, returned);
        EXPECT_EQ(::write(ends[1], "n", 1), 1);
        reader.join();
        EXPECT_TRUE(slept) << (socket ? "socket" : "pipe")
                           << ": came back before any byte was there";
        EXPECT_EQ(first.kind, KeyEvent::Kind::Key);
        EXPECT_EQ(first.key, (Key{'n', 0}));
        EXPECT_GE(frames, 1) << "the screen was not brought up to date before the wait";
        ::close(ends[1]);
        EXPECT_EQ(input.keyPoll().kind, KeyEvent::Kind::EndOfInput);
        ::close(ends[0]);
    }
}

// A device that gives no byte at all (/dev/null) ends at the key poll, as a used-up file does.
TEST(RedirectedInput, KeyPollOfAnEmptyDeviceIsTheEnd) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    RedirectedInput input(fd);
    EXPECT_EQ(input.keyPoll().kind, KeyEvent::Kind::EndOfInput);
    ::close(fd);
}

// An empty pipe that has not ended has no key waiting: the poll comes back at once, and the
// bytes written later are keys all the same.
TEST(RedirectedInput, PollOnAnEmptyPipeFindsNoKeyUntilBytesCome) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    RedirectedInput input(ends[0]);
    EXPECT_EQ(input.poll().kind, KeyEvent::Kind::None);
    ASSERT_EQ(::write(ends[1], "z", 1), 1);
    const KeyEvent event = input.poll();
    EXPECT_EQ(event.kind, KeyEvent::Kind::Key);
    EXPECT_EQ(event.key, (Key{'z', 0}));
    EXPECT_EQ(input.poll().kind, KeyEvent::Kind::None);
    ::close(ends[1]);
    EXPECT_EQ(input.poll().kind, KeyEvent::Kind::EndOfInput);
    ::close(ends[0]);
}

// A file is read on by the poll to its end, as a pipe that holds the same bytes and has ended.
TEST(RedirectedInput, PollDrainsARegularFileToItsEnd) {
    char name[] = "/tmp/morvane-keys-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_EQ(::write(fd, "ab", 2), 2);
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    RedirectedInput input(fd);
    EXPECT_EQ(input.poll().key, (Key{'a', 0}));
    EXPECT_EQ(input.poll().key, (Key{'b', 0}));
    EXPECT_EQ(input.poll().kind, KeyEvent::Kind::EndOfInput);
    ::close(fd);
}

// Endless input never interrupts a read: a terminating signal that has come is noticed before
// the next byte all the same.
// A terminating signal that lands after the wait for a key last looked for one, and before its
// poll begins, interrupts no call: the handler wakes the terminal's wait through its wake pipe, so
// the poll returns and the signal ends the program instead of leaving it waiting for a key.
// Whether the wake pipe holds a byte for the wait to find.
bool wakeWaiting(const Terminal& terminal) {
    pollfd wake{terminal.wakeFd(), POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1;
}

int signalWakesTheWait() {
    PseudoTerminal pty;
    auto terminal = Terminal::adopt(::dup(pty.programEnd()), TerminalTraits{});
    installTerminationHandlers();
    if (wakeWaiting(*terminal)) return 3;
    std::raise(SIGUSR2);
    return wakeWaiting(*terminal) && terminationSignal() == SIGUSR2 ? 0 : 1;
}

TEST(TerminalWait, IsWokenByATerminatingSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(signalWakesTheWait()), ::testing::ExitedWithCode(0), "");
}

TEST(RedirectedInput, EndlessInputEndsAtATerminatingSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int zeros = ::open("/dev/zero", O_RDONLY);
            RedirectedInput input(zeros);
            installTerminationHandlers();
            for (int i = 0; i < 1000; ++i) input.wait();
            std::raise(SIGTERM);
            try {
                for (int i = 0; i < 1000; ++i) input.wait();
            } catch (const ProgramEnd& end) {
                std::_Exit(end.way() == ProgramEnd::Way::Signal && end.code() == SIGTERM ? 0 : 1);
            }
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane

/*
 * Switches the terminal to unbuffered, silent input, runs the program to its end and returns a
 * status. Control leaves the body as a thrown ProgramEnd: one that arrives once the end steps
 * exist is finished by them, an earlier one is only written out as a report. One terminal object
 * serves both as the keyboard and as the services the end steps call, and a static pointer to it
 * lets a fatal end put the saved settings back without having the object in hand.
 */
#include "errors/start_up.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "errors/end_steps.hpp"
#include "errors/error_report.hpp"
#include "errors/fatal_traps.hpp"
#include "errors/message_table.hpp"
#include "errors/program_end.hpp"
#include "errors/program_state.hpp"
#include "errors/start_up_streams.hpp"
#include "errors/termination.hpp"

namespace morvane {

namespace {

// Stand-ins until the terminal, the screen, the tones, the slots and the main sequence are wired.
class StandInTerminal final : public Keyboard, public EndServices {
public:
    StandInTerminal() {
        fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        // Having no terminal is no error here: fd_ stays negative, so wait() reads standard input,
        // and discardTyped() and restoreTerminal() do nothing.
        if (fd_ < 0) return;
        if (::tcgetattr(fd_, &saved_) != 0) raiseError(message::kRuntimeInitialization);
        termios quiet = saved_;
        // Without ISIG, Ctrl-C raises no signal and comes out of wait() as an ordinary byte,
        // normally 3; without ICANON a byte is delivered before Enter is pressed.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
        if (::tcsetattr(fd_, TCSANOW, &quiet) != 0) raiseError(message::kRuntimeInitialization);
        kept_ = true;
        standIn = this;
        // The hook is a plain function pointer and cannot capture `this`, so standIn is set before
        // it is registered.
        setFatalEndRestore(+[]() noexcept {
            if (standIn != nullptr) ::tcsetattr(standIn->fd_, TCSANOW, &standIn->saved_);
        });
    }
    int fd() const { return fd_; }
    bool breakSetting() const { return kept_ && (saved_.c_lflag & ISIG) != 0; }

    KeyEvent poll() override { return {}; }
    KeyEvent wait() override {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t got = ::read(fd_ < 0 ? STDIN_FILENO : fd_, &byte, 1);
            if (got == 1) return {KeyEvent::Kind::Key, Key{byte, 0}};
            if (got < 0 && errno == EINTR) {
                // Throws when a terminating signal has been recorded; after any other interruption
                // the read is tried again.
                checkTermination();
                continue;
            }
            return {KeyEvent::Kind::EndOfInput, {}};
        }
    }
    void discardTyped() override {
        if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
    }

    void closeSlot(int) override {}
    void shutdownTones() noexcept override {}
    void beforeReport() noexcept override {}
    void keyWaitPause() noexcept override { keyWaitSleep(); }
    void endScreen() noexcept override {}
    void restoreTerminal() noexcept override {
        if (!kept_) return;
        setFatalEndRestore(nullptr);
        ::tcsetattr(fd_, TCSANOW, &saved_);
        kept_ = false;
    }

private:
    int fd_ = -1;
    termios saved_{};
    bool kept_ = false;
    static inline StandInTerminal* standIn = nullptr;
};

}  // namespace

int startUp() {
    ProgramState& state = programState();
    StandardOutput output;
    installFatalTraps();
    // A report into a closed pipe must not end the program before its end steps.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        StandInTerminal terminal;
        state.inputIsConsole = isSameTerminal(STDIN_FILENO, terminal.fd());
        state.outputIsConsole = isSameTerminal(STDOUT_FILENO, terminal.fd());
        state.savedBreakSetting = terminal.breakSetting();
        installTerminationHandlers();
        EndSteps ends(state, terminal, terminal, output);
        try {
            endProgram();
        } catch (const ProgramEnd& end) {
            return ends.finish(end);
        }
    } catch (const ProgramEnd& early) {
        // Before the end steps exist: a start-up failure.
        output.write(reportBytes(early.code(), early.where()));
        return 0;
    }
    return 0;
}

}  // namespace morvane

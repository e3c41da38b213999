#include "app/start_up_program.hpp"

#include <unistd.h>

#include <system_error>

#include "app/fatal_traps.hpp"
#include "app/start_up_streams.hpp"
#include "errors/quiet_thread.hpp"
#include "files/file_system.hpp"
#include "flow/main_sequence.hpp"
#include "input/redirected_input.hpp"
#include "input/terminal_keyboard.hpp"
#include "sound/pc_speaker.hpp"
#include "sound/sound_choice.hpp"

namespace morvane {

namespace {

// What a fatal trap puts back: the terminal's settings from before the start, default colours
// and a visible cursor. Plain data, read from a signal handler.
struct FatalRestore {
    volatile int fd = -1;
    termios settings{};
};
FatalRestore fatalRestore;

// The speaker would go on sounding after the process has gone.
void restoreAfterFatal() noexcept {
    silenceNow();
    const int fd = fatalRestore.fd;
    if (fd < 0) return;
    static constexpr char kReset[] = "\x1b[0m\x1b[?25h";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, kReset, sizeof kReset - 1);
    ::tcsetattr(fd, TCSANOW, &fatalRestore.settings);
}

// The terminal's settings as the user had them, read before the terminal is set up.
termios settingsBeforeStart() {
    termios settings{};
    const int fd = openDevice("/dev/tty");
    if (fd >= 0) {
        ::tcgetattr(fd, &settings);
        closeDescriptor(fd);
    }
    return settings;
}

}  // namespace

RunningProgram::RunningProgram()
    : startSettings_(settingsBeforeStart()),
      terminal_(Terminal::open()),
      presenter_(screen_, terminal_.get(), terminal_ ? terminal_->traits() : TerminalTraits{}) {
    if (terminal_) {
        fatalRestore.settings = startSettings_;
        fatalRestore.fd = terminal_->fd();
    }
    setFatalEndRestore(restoreAfterFatal);
}

RunningProgram::~RunningProgram() { restoreTerminal(); }

void RunningProgram::startKeyboard(bool inputIsConsole, bool outputIsConsole) {
    outputIsConsole_ = outputIsConsole;
    reportOutput_.followOnTerminal(outputIsConsole);
    if (inputIsConsole)
        keyboard_ = std::make_unique<TerminalKeyboard>(*terminal_, presenter_);
    else
        keyboard_ = std::make_unique<RedirectedInput>(STDIN_FILENO, [this] { presenter_.frame(); });
}

Keyboard& RunningProgram::keyboard() {
    if (!keyboard_) keyboard_ = std::make_unique<RedirectedInput>(STDIN_FILENO);
    return *keyboard_;
}

void RunningProgram::startTones() {
    tones_ = makeTonePlayer();
    tones_->reset();
    setBeforeStop(silenceNow);
    tunes_ = std::make_unique<FramedTunes>(*tones_, presenter_);
}

void RunningProgram::runMainSequence() {
    answers_ = std::make_unique<PromptedInput>(screen_, keyboard(), *tunes_);
    startHeldFrames();
    MainSequenceServices services{screen_,
                                  *answers_,
                                  *tunes_,
                                  slots_,
                                  [this] { presenter_.frame(); },
                                  [this] { presenter_.busyFrame(); }};
    mainSequence(services);
}

// A busy frame held back by the presenter's rate limit goes out when its time comes, also while
// the split waits on a slow disk. Without the thread (none could be made) it waits for the next
// busy frame.
void RunningProgram::startHeldFrames() {
    if (!terminal_ || heldFrames_.joinable()) return;
    try {
        heldFrames_ = startQuietThread(
            [this, stop = heldFramesStop_.get_token()] { presenter_.sendHeldFrames(stop); });
    } catch (const std::system_error&) {
    }
}

void RunningProgram::stopHeldFrames() noexcept {
    if (!heldFrames_.joinable()) return;
    heldFramesStop_.request_stop();
    heldFrames_.join();
}

void RunningProgram::closeSlot(int slot) { slots_.closeSlot(slot); }

void RunningProgram::shutdownTones() noexcept {
    if (tones_) tones_->shutdown();
}

// On the terminal the report continues from the grid's cursor below the last screen, so the
// screen is brought up to date and then left alone. A report that goes elsewhere leaves the
// screen to go on as it was.
void RunningProgram::beforeReport() noexcept {
    if (!outputIsConsole_) {
        presenter_.frame();
        return;
    }
    if (handedOver_) return;
    handedOver_ = true;
    presenter_.handOver();
}

void RunningProgram::keyWaitPause() noexcept { keyWaitSleep(); }

void RunningProgram::endScreen() noexcept { screen_.endScreen(); }

void RunningProgram::restoreTerminal() noexcept {
    if (restored_) return;
    restored_ = true;
    setFatalEndRestore(nullptr);
    fatalRestore.fd = -1;
    stopHeldFrames();
    presenter_.finish();
    if (terminal_) terminal_->restore();
    removeFatalTraps();
}

}  // namespace morvane

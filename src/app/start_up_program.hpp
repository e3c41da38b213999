#pragma once
// The running program's parts as start-up builds them, and what the end steps need of them.

#include <termios.h>

#include <memory>
#include <stop_token>
#include <string_view>
#include <thread>

#include "app/end_steps.hpp"
#include "errors/error_report.hpp"
#include "files/file_slots.hpp"
#include "input/keyboard.hpp"
#include "input/prompted_input.hpp"
#include "input/terminal.hpp"
#include "screen/terminal_presenter.hpp"
#include "screen/text_screen.hpp"
#include "sound/tone_player.hpp"
#include "sound/tunes.hpp"

namespace morvane {

// The tone player as the rest of the program sees it: the screen is brought up to date before a
// tune makes the program wait, so what the user sees matches what the program has done.
class FramedTunes final : public Tunes {
public:
    FramedTunes(Tunes& tunes, TerminalPresenter& presenter)
        : tunes_(tunes), presenter_(presenter) {}
    void play(std::string_view musicString) override {
        presenter_.frame();
        tunes_.play(musicString);
    }
    bool sequencerRunning() const override { return tunes_.sequencerRunning(); }
    void waitUntilStopped() override {
        presenter_.frame();
        tunes_.waitUntilStopped();
    }

private:
    Tunes& tunes_;
    TerminalPresenter& presenter_;
};

// Standard output as the end writes to it. When it is the terminal the presenter follows the
// bytes, so that the end finds the rows drawn before the report wherever the report moved them.
class ReportOnTerminal final : public ReportOutput {
public:
    explicit ReportOnTerminal(TerminalPresenter& presenter) : presenter_(presenter) {}
    void followOnTerminal(bool follow) { follow_ = follow; }
    void writeByte(std::uint8_t byte) noexcept override {
        output_.writeByte(byte);
        if (follow_) presenter_.othersWrote(byte);
    }

private:
    StandardOutput output_;
    TerminalPresenter& presenter_;
    bool follow_ = false;
};

class RunningProgram final : public EndServices {
public:
    // Sets up the console: raises start-up failure 0x9801 when the terminal exists but cannot be
    // set up. Without a terminal the screen lives in memory only.
    RunningProgram();
    ~RunningProgram() override;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The terminal's descriptor, or -1 without a terminal.
    int terminalFd() const { return terminal_ ? terminal_->fd() : -1; }
    // Whether the terminal turned Ctrl-C into a signal (ISIG) before the program switched it off.
    bool breakSettingAtStart() const { return (startSettings_.c_lflag & ISIG) != 0; }

    // The parts after the console, in start-up's order.
    void startKeyboard(bool inputIsConsole, bool outputIsConsole);
    void startTones();
    [[noreturn]] void runMainSequence();

    // The keyboard the end steps wait on; standard input's bytes if start-up did not get as far.
    Keyboard& keyboard();
    // Where the end writes its report, "*Break*" and the key-wait prompt.
    ReportOutput& reportOutput() { return reportOutput_; }

    void closeSlot(int slot) override;
    void shutdownTones() noexcept override;
    void beforeReport() noexcept override;
    void keyWaitPause() noexcept override;
    void endScreen() noexcept override;
    void restoreTerminal() noexcept override;

private:
    void startHeldFrames();
    void stopHeldFrames() noexcept;

    termios startSettings_{};
    std::unique_ptr<Terminal> terminal_;
    TextScreen screen_;
    TerminalPresenter presenter_;
    ReportOnTerminal reportOutput_{presenter_};
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<TonePlayer> tones_;
    std::unique_ptr<FramedTunes> tunes_;
    FileSlots slots_;
    std::unique_ptr<PromptedInput> answers_;
    bool outputIsConsole_ = false;
    bool handedOver_ = false;
    bool restored_ = false;
    std::stop_source heldFramesStop_;
    std::thread heldFrames_;  // last: stopped before anything it uses goes
};

}  // namespace morvane

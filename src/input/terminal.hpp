#pragma once
// The user's terminal (/dev/tty): raw input from start-up to the end, the start-up queries, one
// idempotent restore that every end runs (and that is safe from a signal handler), and the
// signals that concern the terminal: SIGWINCH (resized), SIGTSTP from another process (the
// terminal is put back before the program stops) and SIGCONT (raw again, drawn anew).
//
// Only one Terminal exists at a time.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "input/key_decoder.hpp"
#include "screen/terminal_link.hpp"

namespace morvane {

// For a fatal signal's handler: the saved modes back, colours reset, the cursor shown in the
// user's shape. Async-signal-safe; does nothing when no terminal is set up or it was put back.
void restoreTerminalFromSignalHandler() noexcept;

// Called from the SIGTSTP handler before the process stops, so that nothing (a tone on the
// speaker) goes on while the program is stopped. Must be async-signal-safe.
void setBeforeStop(void (*beforeStop)() noexcept) noexcept;

class Terminal final : public TerminalLink {
public:
    // The controlling terminal, or nullptr when the process has none (the grid then lives in
    // memory only). A terminal that exists but cannot be set up raises start-up failure 0x9801.
    static std::unique_ptr<Terminal> open();
    // The same on a terminal the caller has opened (a pseudo-terminal in tests); takes `fd` over.
    static std::unique_ptr<Terminal> adopt(int fd, TerminalTraits traits);

    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    TerminalTraits traits() const { return traits_; }
    int fd() const { return fd_; }
    // Readable after a signal that concerns the terminal arrived; poll it beside fd().
    int wakeFd() const;

    // Whatever the terminal has sent, without waiting; empty when nothing. Reading stops for
    // good once the terminal hangs up.
    std::string readAvailable();
    bool hungUp() const { return hungUp_; }
    // Empties the wake pipe once its signal has been dealt with.
    void drainWake();
    // A reply to the start-up queries, as the key decoder found it.
    void noteReply(const DecodedInput& reply);
    // Waits a little for the answers to the start-up queries still missing, so that they do not
    // reach the shell after the program ends. Keys read meanwhile are dropped.
    void collectReplies(std::chrono::milliseconds limit);

    bool send(std::string_view bytes) override;
    TerminalSize size() const override { return size_; }
    bool takeRedrawRequest() override;
    int startCursorStyle() const override { return cursorStyle_; }
    void restore() override;

private:
    Terminal(int fd, TerminalTraits traits);
    void setUp();
    void rebuildRestoreBytes();
    void readSize();

    int fd_;
    TerminalTraits traits_;
    TerminalSize size_{};
    int cursorStyle_ = -1;
    bool attributesSeen_ = false;
    bool hungUp_ = false;
    bool handlersInstalled_ = false;
};

}  // namespace morvane

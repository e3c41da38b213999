#pragma once
// Draws the text screen's grid on the terminal. It keeps a copy of what the terminal shows and
// sends only the differences, one write per frame; after a frame the terminal did not take whole,
// the next one draws everything. Nothing is drawn from the screen's callbacks: the program asks for
// a frame before every wait (frame) and, while it is busy, as often as it likes (busyFrame sends at
// most about 60 frames a second). A busy frame held back by that limit is made at once, from the
// grid as it stands, and waits to be sent when its time comes: by another thread (sendHeldFrames),
// so that it also goes out while the program is stuck in a slow read or write.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "screen/terminal_link.hpp"
#include "screen/text_screen.hpp"

namespace morvane {

class TerminalPresenter final : public ScreenObserver {
public:
    static constexpr std::chrono::milliseconds kBusyFrameInterval{16};

    // Watches `screen` from now on. Without a link (no terminal) nothing is ever drawn.
    TerminalPresenter(TextScreen& screen, TerminalLink* link, TerminalTraits traits);
    ~TerminalPresenter() override;
    TerminalPresenter(const TerminalPresenter&) = delete;
    TerminalPresenter& operator=(const TerminalPresenter&) = delete;

    // Brings the terminal up to date with the grid, the cursor and a pending bell.
    void frame();
    // The same, but not more often than every kBusyFrameInterval; cheap when called in a loop.
    // Sooner, the frame is made and held until the interval is over.
    void busyFrame();
    // When the held frame is due, if there is one.
    std::optional<std::chrono::steady_clock::time_point> heldFrameDue();
    // Sends the held frame now, if there is one.
    void sendHeldFrame();
    // Sends each held frame when it is due, until `stop` is requested. Runs on a thread of its
    // own; everything else stays on the program's thread.
    void sendHeldFrames(std::stop_token stop);
    // The last frame, with the terminal's cursor at the grid's cursor and the colours reset, for
    // whatever others write to the terminal next (the error report). Draws nothing after it.
    void handOver();
    // A byte that others (the report) wrote to the terminal after the hand-over. It is followed
    // so that the end knows where the rows drawn before it now stand.
    void othersWrote(std::uint8_t byte);
    // The end: the last frame unless handed over, then the terminal restored (colours, cursor
    // visibility and shape, modes). Row 25 as the grid has it now (blanked by the screen's end)
    // and no request for a larger window stay behind, wherever the report has moved them,
    // without touching what the report wrote or where the cursor stands.
    void finish();

    // Changes are drawn by the next frame, never from inside a screen operation.
    void screenChanged() override {}
    void bell() override { belief_.bellPending = true; }

private:
    using Clock = std::chrono::steady_clock;

    // What the presenter believes the terminal shows. A copy is kept while a held frame is not
    // yet sent: the next frame is made from it again, so that it holds every change up to then.
    struct Belief {
        std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows> shown{};
        bool shownValid = false;  // false: the next frame clears the terminal and draws everything
        int penForeground = -1;   // what the terminal draws with now; -1 when not known
        int penBackground = -1;
        int penBlink = -1;
        int atRow = -1;  // where the terminal's cursor stands; -1 when not known
        int atColumn = -1;
        bool cursorShown = true;
        CursorShape shapeShown = CursorShape::AsAtStart;
        bool shapeKnown = true;
        bool bellPending = false;
    };

    void forgetHeldFrame();

    // False when the terminal did not take the frame whole.
    bool sendFrame(bool handingOver);
    void sendLastFrame(bool handingOver);
    void forgetShown();
    void followLineFeed();
    void clearLeftovers();
    bool send(const std::string& frame);
    void takeRedrawRequest();
    void makeFrame(std::string& out, bool handingOver);
    void compose(std::string& out);
    bool tooSmall() const;
    int requestRow() const;
    int gridRowsShown() const;
    int gridColumnsShown() const;
    void drawRequest(std::string& out);
    void drawRow(std::string& out, int row, int columns, bool everyCell);
    void placeCursor(std::string& out, bool placeEvenIfHidden);
    void moveTo(std::string& out, int row, int column);
    void setPen(std::string& out, std::uint8_t attribute, bool blank);

    TextScreen& screen_;
    TerminalLink* link_;
    TerminalTraits traits_;
    TerminalSize size_{};
    Belief belief_;
    bool handedOver_ = false;
    // A row drawn before the end that the end must put right: where it stands now on the
    // terminal (0 when none, or scrolled away) and the columns the report has written over.
    struct Leftover {
        int row = 0;
        int coveredTo = 0;
    };
    Leftover keyLine_;   // grid row 25
    Leftover request_;   // the request for a larger window
    int othersRow_ = 0;  // the cursor of what others write; 0 when it is not followed
    int othersColumn_ = 0;
    bool othersWrapPending_ = false;
    Clock::time_point lastFrame_{};
    std::string frame_;
    std::string cells_;

    // Between the program's thread and the one that sends held frames: every send to the link,
    // the held frame and the time of the last frame.
    std::mutex sending_;
    std::condition_variable_any heldChanged_;
    bool holding_ = false;
    std::string held_;
    Clock::time_point heldDue_{};
    Belief beforeHeld_{};
};

}  // namespace morvane

#include "screen/terminal_presenter.hpp"
#include "screen/terminal_sequences.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/pc_display.hpp"
#include "support/virtual_terminal.hpp"

namespace morvane {
namespace {

using testing::VirtualTerminal;

bool isControlAction(int byte) {
    return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
}

std::string expectedGlyph(std::uint8_t byte) {
    if (byte == 0 || byte == 32 || byte == 255) return " ";
    return testing::cp437Glyph(byte);
}

testing::PcRgb palette(int colour) { return testing::kPcPalette[static_cast<std::size_t>(colour)]; }

testing::PcRgb shown(Rgb rgb) { return {rgb.red, rgb.green, rgb.blue}; }

// The ANSI number a terminal shows a PC colour by: 0-7, or 8-15 for the bright half.
int ansiNumber(int colour) {
    return testing::kAnsiNumberOfPcColour[static_cast<std::size_t>(colour & 7)] + (colour & 8);
}

// Every grid cell the terminal can show, compared with the terminal: glyph and colours.
void expectTerminalShowsGrid(const TextScreen& screen, const VirtualTerminal& terminal, int rows,
                             int columns, ColourMode mode) {
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
            const Cell cell = screen.cell(row, column);
            ASSERT_EQ(terminal.glyph(row, column), expectedGlyph(cell.glyph));
            const int background = (cell.attribute >> 4) & 7;
            if (mode == ColourMode::TrueColour) {
                ASSERT_EQ(shown(terminal.backgroundRgb(row, column)), palette(background));
            } else {
                ASSERT_EQ(terminal.backgroundIndex(row, column), ansiNumber(background));
            }
            if (cell.glyph == 32 || cell.glyph == 0 || cell.glyph == 255) continue;
            const int foreground = cell.attribute & 15;
            if (mode == ColourMode::TrueColour) {
                ASSERT_EQ(shown(terminal.foregroundRgb(row, column)), palette(foreground));
            } else {
                ASSERT_EQ(terminal.foregroundIndex(row, column), ansiNumber(foreground));
            }
            ASSERT_EQ(terminal.blinking(row, column), (cell.attribute & 128) != 0);
        }
    }
}

class PresenterTest : public ::testing::Test {
protected:
    explicit PresenterTest(ColourMode mode = ColourMode::Standard16, int rows = 25,
                           int columns = 80)
        : mode_(mode), terminal_(rows, columns), presenter_(screen_, &terminal_, {mode, {}}) {}

    // Every byte the screen can draw, in every colour pair, with and without blink.
    void fillWithEverything() {
        screen_.clearScreen();
        int pair = 0;
        for (int byte = 0; byte < 256; ++byte) {
            if (isControlAction(byte)) continue;
            const int foreground = pair % 16 + (pair % 5 == 0 ? 16 : 0);
            screen_.setColours(foreground, (pair / 16) % 8);
            screen_.putChar(static_cast<std::uint8_t>(byte));
            ++pair;
        }
        for (int colours = 0; colours < 16 * 8; ++colours) {
            screen_.setColours(colours % 16, colours / 16);
            screen_.putText("X ");
        }
        screen_.setColours(14, 4);
        screen_.moveCursor(25, 1);
        screen_.putText(std::string(80, '\xdb'));
    }

    // What the report writes after the hand-over: straight to the terminal, followed by the
    // presenter.
    void reportWrites(std::string_view bytes) {
        terminal_.feed(bytes);
        for (char c : bytes) presenter_.othersWrote(static_cast<std::uint8_t>(c));
    }

    ColourMode mode_;
    TextScreen screen_;
    VirtualTerminal terminal_;
    TerminalPresenter presenter_;
};

class TrueColourPresenterTest : public PresenterTest {
protected:
    TrueColourPresenterTest() : PresenterTest(ColourMode::TrueColour) {}
};

TEST_F(PresenterTest, ShowsEveryGlyphInTheSixteenStandardColours) {
    fillWithEverything();
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
    EXPECT_EQ(terminal_.allBytes().find("38;2;"), std::string::npos);
    EXPECT_EQ(terminal_.allBytes().find("\x1b]"), std::string::npos);  // palette left alone
}

TEST_F(TrueColourPresenterTest, ShowsEveryGlyphInTheExactPalette) {
    fillWithEverything();
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::TrueColour);
    EXPECT_EQ(terminal_.allBytes().find("\x1b]"), std::string::npos);
}

TEST_F(PresenterTest, PcColourNumbersBecomeAnsiColourNumbers) {
    struct Case {
        int pc;
        int ansiForeground;
        int ansiBackground;
    };
    // Blue and red trade places; the bright half keeps the same order.
    for (const Case c : {Case{1, 4, 4}, Case{4, 1, 1}, Case{6, 3, 3}, Case{3, 6, 6}, Case{9, 12, 4},
                         Case{12, 9, 1}, Case{14, 11, 3}, Case{7, 7, 7}}) {
        SCOPED_TRACE(c.pc);
        screen_.setColours(c.pc, c.pc & 7);
        screen_.moveCursor(1, 1);
        screen_.putChar('A');
        presenter_.frame();
        EXPECT_EQ(terminal_.foregroundIndex(1, 1), c.ansiForeground);
        EXPECT_EQ(terminal_.backgroundIndex(1, 1), c.ansiBackground);
    }
}

TEST_F(PresenterTest, AFrameOfAnUnchangedGridWritesNothing) {
    fillWithEverything();
    presenter_.frame();
    const auto writes = terminal_.writes.size();
    EXPECT_EQ(writes, 1u);  // one write per frame
    presenter_.frame();
    presenter_.frame();
    EXPECT_EQ(terminal_.writes.size(), writes);
}

TEST_F(PresenterTest, NothingIsDrawnUntilAFrameIsAskedFor) {
    presenter_.frame();
    const auto writes = terminal_.writes.size();
    screen_.printItem("Hello");
    screen_.endLine();
    EXPECT_EQ(terminal_.writes.size(), writes);
    presenter_.frame();
    EXPECT_EQ(terminal_.rowText(1).substr(0, 5), "Hello");
}

TEST_F(PresenterTest, AChangedCellIsSentAlone) {
    fillWithEverything();
    presenter_.frame();
    screen_.setColours(7, 0);
    screen_.moveCursor(12, 40);
    screen_.putChar('Q');
    presenter_.frame();
    const std::string& last = terminal_.writes.back();
    EXPECT_NE(last.find("\x1b[12;40H"), std::string::npos);
    EXPECT_LT(last.size(), 40u) << last;  // a move, a colour change and one glyph
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
}

TEST_F(PresenterTest, TheBottomRightCellIsWrittenWithoutScrolling) {
    screen_.clearScreen();
    screen_.printItem("top row");
    screen_.moveCursor(25, 80);
    screen_.putChar('Z');
    presenter_.frame();
    EXPECT_EQ(terminal_.glyph(25, 80), "Z");
    EXPECT_EQ(terminal_.rowText(1).substr(0, 7), "top row");
    EXPECT_EQ(terminal_.scrolledOff, 0);
    // Whatever comes next is placed anew, not written where a pending wrap would send it.
    screen_.moveCursor(25, 79);
    screen_.putChar('Y');
    presenter_.frame();
    EXPECT_EQ(terminal_.glyph(25, 79), "Y");
    EXPECT_EQ(terminal_.scrolledOff, 0);
}

TEST_F(PresenterTest, EveryRunIsPlacedRatherThanTrustingGlyphWidths) {
    // Glyphs outside ASCII may take two columns on some terminals (East Asian ambiguous width):
    // the box drawing of the high bytes, and the pictures that bytes 1-31 and 127 show.
    for (const char* text : {"\xc9\xcd\xcd\xbb", "\x01\x03\x0e\x7f"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        screen_.clearScreen();
        presenter_.frame();
        screen_.moveCursor(3, 10);
        screen_.putText(text);
        presenter_.frame();
        const std::string& last = terminal_.writes.back();
        for (const char* move : {"\x1b[3;10H", "\x1b[3;11H", "\x1b[3;12H", "\x1b[3;13H"})
            EXPECT_NE(last.find(move), std::string::npos) << ::testing::PrintToString(move);
    }
}

TEST_F(PresenterTest, TheCursorFollowsTheGridInBothShapes) {
    screen_.clearScreen();
    screen_.moveCursor(5, 10);
    presenter_.frame();
    EXPECT_FALSE(terminal_.cursorVisible);

    screen_.showCursor(CursorShape::Underline);
    presenter_.frame();
    EXPECT_TRUE(terminal_.cursorVisible);
    EXPECT_EQ(terminal_.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(terminal_.cursorRow(), 5);
    EXPECT_EQ(terminal_.cursorColumn(), 10);

    screen_.showCursor(CursorShape::HalfBlock);
    presenter_.frame();
    EXPECT_EQ(terminal_.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);

    screen_.hideCursor();
    presenter_.frame();
    EXPECT_FALSE(terminal_.cursorVisible);
}

TEST_F(PresenterTest, ACursorWaitingToWrapStandsInTheLastColumn) {
    screen_.clearScreen();
    screen_.moveCursor(7, 75);
    screen_.putText("abcdef");
    ASSERT_EQ(screen_.cursorColumn(), 81);
    screen_.showCursor(CursorShape::Underline);
    presenter_.frame();
    EXPECT_EQ(terminal_.cursorRow(), 7);
    EXPECT_EQ(terminal_.cursorColumn(), 80);
    EXPECT_EQ(terminal_.scrolledOff, 0);
}

TEST_F(PresenterTest, TheUsersShapeIsTheOneTheTerminalReported) {
    terminal_.userStyle = 4;  // steady underline
    screen_.showCursor(CursorShape::Underline);
    presenter_.frame();
    screen_.showCursor(CursorShape::AsAtStart);
    presenter_.frame();
    EXPECT_NE(terminal_.writes.back().find("\x1b[4 q"), std::string::npos);
}

TEST_F(PresenterTest, TheBellRingsWithTheNextFrame) {
    screen_.putChar(7);
    EXPECT_EQ(terminal_.bells, 0);
    presenter_.frame();
    EXPECT_EQ(terminal_.bells, 1);
    presenter_.frame();
    EXPECT_EQ(terminal_.bells, 1);
}

TEST_F(PresenterTest, AfterHandingOverNothingIsDrawnOverWhatOthersWrite) {
    screen_.clearScreen();
    screen_.setColours(15, 1);
    screen_.moveCursor(18, 1);
    screen_.printItem("answer");
    presenter_.handOver();
    // The report starts at the grid's cursor, in the terminal's own colours.
    EXPECT_EQ(terminal_.cursorRow(), 18);
    EXPECT_EQ(terminal_.cursorColumn(), 7);
    terminal_.feed("\r\nPath not found");
    const auto writes = terminal_.writes.size();
    screen_.endScreen();
    presenter_.frame();
    presenter_.busyFrame();
    EXPECT_EQ(terminal_.writes.size(), writes);
    EXPECT_EQ(terminal_.backgroundIndex(19, 1), -1);
    EXPECT_EQ(terminal_.rowText(19).substr(0, 14), "Path not found");
    // At the end only row 25 is drawn again, blanked in the colours current there, though it
    // was blank before: what the report wrote stays as it is.
    presenter_.finish();
    EXPECT_EQ(terminal_.restores, 1);
    EXPECT_EQ(terminal_.writes.size(), writes + 1);
    EXPECT_EQ(terminal_.backgroundIndex(25, 1), terminal_.backgroundIndex(25, 80));
    EXPECT_NE(terminal_.backgroundIndex(25, 1), -1);
    EXPECT_EQ(terminal_.backgroundIndex(19, 1), -1);
    EXPECT_EQ(terminal_.rowText(19).substr(0, 14), "Path not found");
}

TEST_F(PresenterTest, TheEndShowsTheCursorAtTheGridsCursorAndRestoresTheTerminal) {
    screen_.clearScreen();
    screen_.moveCursor(12, 30);
    screen_.printItem("farewell");
    screen_.endScreen();
    presenter_.finish();
    EXPECT_EQ(terminal_.restores, 1);
    EXPECT_TRUE(terminal_.cursorVisible);
    EXPECT_EQ(terminal_.cursorRow(), 12);
    EXPECT_EQ(terminal_.cursorColumn(), 38);
    EXPECT_EQ(terminal_.rowText(12).substr(29, 8), "farewell");
}

TEST_F(PresenterTest, ARedrawRequestDrawsEverythingAnew) {
    fillWithEverything();
    presenter_.frame();
    terminal_.feed("\x1b[0m\x1b[2J$ fg\r\n");  // the shell, while the program was stopped
    terminal_.requestRedraw();
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
}

// A frame the terminal took only part of (a failed or short write): the next frame cannot send
// the differences from a picture the terminal never got, so it draws everything anew.
class LostFrame : public PresenterTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LostFrame, IsFollowedByAFrameThatDrawsEverything) {
    fillWithEverything();
    presenter_.frame();
    screen_.setColours(12, 3);
    screen_.moveCursor(5, 5);
    screen_.putText("changed while the write failed");
    screen_.showCursor(CursorShape::Underline);
    terminal_.failingSends = 1;
    terminal_.bytesTakenByAFailingSend = GetParam();
    presenter_.frame();
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
    EXPECT_TRUE(terminal_.cursorVisible);
    EXPECT_EQ(terminal_.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(terminal_.cursorRow(), 5);
    EXPECT_EQ(terminal_.cursorColumn(), 35);
}

INSTANTIATE_TEST_SUITE_P(BytesTaken, LostFrame, ::testing::Values(0, 9, 30));

// The last frame, at the end or at the hand-over to a report, has no frame after it to mend a
// failed write: it goes again, in full, once; a terminal that fails again is left alone.
struct LastFrameCase {
    const char* name;
    bool handOver;
    int failingSends;
    bool shown;  // the terminal ends up showing the grid
};
void PrintTo(const LastFrameCase& c, std::ostream* out) { *out << c.name; }

class LostLastFrame : public PresenterTest, public ::testing::WithParamInterface<LastFrameCase> {};

TEST_P(LostLastFrame, IsSentAgainInFullOnce) {
    const LastFrameCase& c = GetParam();
    fillWithEverything();
    presenter_.frame();
    screen_.clearScreen();
    screen_.setColours(12, 0);
    screen_.moveCursor(1, 10);
    screen_.putText("Thanks for using ");
    terminal_.failingSends = c.failingSends;
    terminal_.bytesTakenByAFailingSend = 20;
    const auto writes = terminal_.writes.size();
    if (c.handOver)
        presenter_.handOver();
    else
        presenter_.finish();
    EXPECT_EQ(terminal_.writes.size() - writes, c.failingSends == 0 ? 1u : 2u);
    if (c.shown) {
        expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
        EXPECT_EQ(terminal_.writes.back().find(sequences::kClearTerminal) != std::string::npos,
                  c.failingSends > 0)
            << "the frame after the failed one does not draw everything";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LostLastFrame,
    ::testing::Values(LastFrameCase{"end", false, 1, true},
                      LastFrameCase{"hand_over", true, 1, true},
                      LastFrameCase{"end_sent_whole", false, 0, true},
                      LastFrameCase{"end_on_a_terminal_that_keeps_failing", false, 5, false},
                      LastFrameCase{"hand_over_on_a_terminal_that_keeps_failing", true, 5, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PresenterTest, BusyFramesKeepTheirDistance) {
    // However fast the program asks, frames that draw are at least the interval apart.
    for (int i = 0; terminal_.writes.size() < 3; ++i) {
        screen_.moveCursor(1, 1);
        screen_.printInteger(static_cast<std::int16_t>(i % 30000));
        presenter_.busyFrame();
    }
    for (std::size_t i = 1; i < terminal_.sendTimes.size(); ++i)
        EXPECT_GE(terminal_.sendTimes[i] - terminal_.sendTimes[i - 1],
                  TerminalPresenter::kBusyFrameInterval);
}

// The key line was on when the report began: the screen's end blanks row 25 in the grid, and
// the terminal must show that too once the program has ended, wherever the report moved the row,
// without touching what the report wrote or where it left the cursor.
std::string repeated(std::string_view text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct KeyLineEnd {
    const char* name;
    int answerRow;       // where the report begins, after "answer"
    std::string report;  // as the end writes it
    int keyLineRow;      // where the key line stands after the report
    int coveredTo;       // the columns of that row that the report wrote over
    int cursorRow;
};
void PrintTo(const KeyLineEnd& c, std::ostream* os) { *os << c.name; }

class KeyLineAtTheEnd : public PresenterTest, public ::testing::WithParamInterface<KeyLineEnd> {};

TEST_P(KeyLineAtTheEnd, IsBlankOnTheTerminalAndTheReportStays) {
    const KeyLineEnd& c = GetParam();
    screen_.clearScreen();
    screen_.setKeyLine(true);
    screen_.moveCursor(c.answerRow, 1);
    screen_.printItem("answer");
    presenter_.handOver();
    reportWrites(c.report);
    const auto rowsBefore = [&] {
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row) rows.push_back(terminal_.rowText(row));
        return rows;
    }();
    screen_.endScreen();
    presenter_.finish();

    const std::string blank(80, ' ');
    for (int row = 1; row <= 25; ++row) {
        SCOPED_TRACE(::testing::Message() << "row " << row);
        std::string expected = rowsBefore[static_cast<std::size_t>(row - 1)];
        if (row == c.keyLineRow)
            expected = expected.substr(0, static_cast<std::size_t>(c.coveredTo)) +
                       blank.substr(static_cast<std::size_t>(c.coveredTo));
        EXPECT_EQ(terminal_.rowText(row), expected);
    }
    EXPECT_EQ(terminal_.rowText(c.keyLineRow).substr(static_cast<std::size_t>(c.coveredTo)),
              blank.substr(static_cast<std::size_t>(c.coveredTo)));
    EXPECT_EQ(terminal_.cursorRow(), c.cursorRow);
    EXPECT_EQ(terminal_.cursorColumn(), 1);
    EXPECT_TRUE(terminal_.cursorVisible);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reports, KeyLineAtTheEnd,
    ::testing::Values(
        KeyLineEnd{"report_above_it", 12, "*Break*\r\nHit any key to return to system\r\n", 25,
                   0, 14},
        KeyLineEnd{"prompt_on_it", 23, "*Break*\r\nHit any key to return to system\r\n", 25, 0,
                   25},
        KeyLineEnd{"prompt_written_over_it_then_scrolled", 24,
                   "*Break*\r\nHit any key to return to system\r\n", 24, 31, 25},
        KeyLineEnd{"scrolled_off_the_top", 24, repeated("\r\n", 30), 0, 0, 25}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// A busy frame that comes too soon is made at once, from the grid as it stands, and held: it is
// on the terminal when sent, with every change up to the last busy frame and none after it.
TEST_F(PresenterTest, AHeldBusyFrameHoldsTheGridOfTheLastBusyFrame) {
    screen_.clearScreen();
    presenter_.frame();
    const auto writes = terminal_.writes.size();
    screen_.moveCursor(11, 25);
    screen_.printItem("Now writing page # 2");
    presenter_.busyFrame();
    screen_.moveCursor(10, 25);
    screen_.printItem("Output to - EVEN");
    presenter_.busyFrame();
    ASSERT_EQ(terminal_.writes.size(), writes) << "sent sooner than the interval";
    ASSERT_TRUE(presenter_.heldFrameDue().has_value());
    screen_.moveCursor(12, 1);
    screen_.printItem("after the last busy frame");
    presenter_.sendHeldFrame();
    EXPECT_EQ(terminal_.writes.size(), writes + 1) << "one write for the held frame";
    EXPECT_EQ(terminal_.rowText(11).substr(24, 20), "Now writing page # 2");
    EXPECT_EQ(terminal_.rowText(10).substr(24, 16), "Output to - EVEN");
    EXPECT_EQ(terminal_.rowText(12).substr(0, 5), "     ");
    EXPECT_FALSE(presenter_.heldFrameDue().has_value());
    presenter_.sendHeldFrame();
    EXPECT_EQ(terminal_.writes.size(), writes + 1) << "a held frame goes once";
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
}

// A frame of the program's own takes the place of a held one, which is then never sent.
TEST_F(PresenterTest, AFrameReplacesTheHeldFrame) {
    screen_.clearScreen();
    presenter_.frame();
    screen_.printItem("held");
    presenter_.busyFrame();
    ASSERT_TRUE(presenter_.heldFrameDue().has_value());
    screen_.printItem("and more");
    presenter_.frame();
    const auto writes = terminal_.writes.size();
    EXPECT_FALSE(presenter_.heldFrameDue().has_value());
    presenter_.sendHeldFrame();
    EXPECT_EQ(terminal_.writes.size(), writes);
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
}

// A redraw request taken by a held frame that is then made again still draws everything.
TEST_F(PresenterTest, AHeldFrameMadeAgainKeepsARedrawRequest) {
    fillWithEverything();
    presenter_.frame();
    terminal_.feed("\x1b[0m\x1b[2J$ fg\r\n");
    terminal_.requestRedraw();
    screen_.moveCursor(11, 25);
    screen_.printItem("one");
    presenter_.busyFrame();
    screen_.printItem("two");
    presenter_.busyFrame();
    presenter_.sendHeldFrame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
}

// The sending thread puts a held frame on the terminal when it is due, with no further call
// from the program's thread, as while the program waits on a slow read.
TEST_F(PresenterTest, TheSendingThreadSendsAHeldFrameWhenItIsDue) {
    screen_.clearScreen();
    presenter_.frame();
    const auto writes = terminal_.writes.size();
    std::jthread sender([this](std::stop_token stop) { presenter_.sendHeldFrames(stop); });
    screen_.moveCursor(11, 25);
    screen_.printItem("Now writing page # 7");
    presenter_.busyFrame();
    // Waits on the frame itself; the bound only keeps a sender that never sends from hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (presenter_.heldFrameDue().has_value() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sender.request_stop();
    sender.join();
    ASSERT_EQ(terminal_.writes.size(), writes + 1) << "the held frame was never sent";
    EXPECT_GE(terminal_.sendTimes.back() - terminal_.sendTimes[writes - 1],
              TerminalPresenter::kBusyFrameInterval);
    EXPECT_EQ(terminal_.rowText(11).substr(24, 20), "Now writing page # 7");
}

class SmallTerminalTest : public PresenterTest {
protected:
    SmallTerminalTest() : PresenterTest(ColourMode::Standard16, 24, 79) {}
};

TEST_F(SmallTerminalTest, DrawsWhatFitsAndAsksForMoreRoomUntilItFits) {
    fillWithEverything();
    screen_.moveCursor(10, 10);
    screen_.showCursor(CursorShape::Underline);
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 23, 79, ColourMode::Standard16);
    EXPECT_NE(terminal_.rowText(24).find("80 x 25"), std::string::npos);
    EXPECT_EQ(terminal_.scrolledOff, 0);
    EXPECT_EQ(terminal_.cursorRow(), 10);

    terminal_.resize(25, 80);
    presenter_.frame();
    expectTerminalShowsGrid(screen_, terminal_, 25, 80, ColourMode::Standard16);
    EXPECT_EQ(terminal_.rowText(24).find("80 x 25"), std::string::npos);
    EXPECT_EQ(terminal_.scrolledOff, 0);
}

// The request for a larger window is not the program's screen: it goes at the end, after the
// report as after a normal end, and what the report wrote over it stays.
TEST_F(SmallTerminalTest, TheRequestForMoreRoomDoesNotOutlastTheProgram) {
    screen_.clearScreen();
    screen_.moveCursor(12, 1);
    screen_.printItem("answer");
    presenter_.frame();
    ASSERT_NE(terminal_.rowText(24).find("80 x 25"), std::string::npos);
    screen_.endScreen();
    presenter_.finish();
    EXPECT_EQ(terminal_.rowText(24), std::string(79, ' '));
    EXPECT_EQ(terminal_.cursorRow(), 12);
    EXPECT_EQ(terminal_.cursorColumn(), 7);
}

TEST_F(SmallTerminalTest, TheRequestForMoreRoomGoesAfterAReportThatRanOverIt) {
    screen_.clearScreen();
    screen_.moveCursor(22, 1);
    screen_.printItem("answer");
    presenter_.handOver();
    reportWrites("\r\nDisk full in module MORVANE  at address 0000:0000\r\n\r\n");
    reportWrites("Hit any key");
    reportWrites(" to return to system\r\n");
    screen_.endScreen();
    presenter_.finish();
    // Scrolled up by two: the request, on the bottom row at first, stands on row 22.
    EXPECT_EQ(terminal_.rowText(20), "answer" + std::string(73, ' '));
    EXPECT_EQ(terminal_.rowText(21).substr(0, 9), "Disk full");
    EXPECT_EQ(terminal_.rowText(22), std::string(79, ' '));
    EXPECT_EQ(terminal_.rowText(23), "Hit any key to return to system" + std::string(48, ' '));
    EXPECT_EQ(terminal_.rowText(24), std::string(79, ' '));
    EXPECT_EQ(terminal_.cursorRow(), 24);
    EXPECT_EQ(terminal_.cursorColumn(), 1);
}

// The report's last line on the request's row: the request goes, the report's text stays.
TEST_F(SmallTerminalTest, WhatTheReportWroteOverTheRequestStays) {
    screen_.clearScreen();
    screen_.moveCursor(22, 1);
    screen_.printItem("answer");
    presenter_.handOver();
    reportWrites("\r\n\r\nDisk");
    screen_.endScreen();
    presenter_.finish();
    EXPECT_EQ(terminal_.rowText(24), "Disk" + std::string(75, ' '));
    EXPECT_EQ(terminal_.cursorRow(), 24);
    EXPECT_EQ(terminal_.cursorColumn(), 5);
}

TEST_F(SmallTerminalTest, ACursorOutsideTheVisiblePartIsHidden) {
    screen_.clearScreen();
    screen_.moveCursor(24, 5);
    screen_.showCursor(CursorShape::Underline);
    presenter_.frame();
    EXPECT_FALSE(terminal_.cursorVisible);
}

// The descriptors this process has open, by number.
std::set<std::string> openDescriptors() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        names.insert(entry.path().filename().string());
    return names;
}

// With no terminal the grid is all there is: nothing reaches standard output or standard error,
// and nothing else is opened to draw on.
TEST(PresenterWithoutTerminal, KeepsTheGridInMemoryOnly) {
    std::fflush(nullptr);
    FILE* caught = std::tmpfile();
    ASSERT_NE(caught, nullptr);
    const int savedOutput = ::dup(STDOUT_FILENO);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(::fileno(caught), STDOUT_FILENO);
    ::dup2(::fileno(caught), STDERR_FILENO);
    const auto descriptorsBefore = openDescriptors();
    {
        TextScreen screen;
        TerminalPresenter presenter(screen, nullptr, {});
        screen.printItem("text");
        screen.putChar(7);
        screen.showCursor(CursorShape::Underline);
        presenter.frame();
        presenter.busyFrame();
        presenter.handOver();
        screen.endScreen();
        presenter.finish();
        EXPECT_EQ(screen.cell(1, 1).glyph, 't');
    }
    const auto descriptorsAfter = openDescriptors();
    std::fflush(nullptr);
    ::dup2(savedOutput, STDOUT_FILENO);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedOutput);
    ::close(savedError);
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
    struct stat written {};
    ASSERT_EQ(::fstat(::fileno(caught), &written), 0);
    EXPECT_EQ(written.st_size, 0) << "the presenter wrote to standard output or error";
    std::fclose(caught);
}

}  // namespace
}  // namespace morvane

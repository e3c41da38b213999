// What drawing costs the split: busyFrame is called at every page break, millions of times for a
// large document, and must cost next to nothing between the frames it sends.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "screen/terminal_presenter.hpp"
#include "screen/text_screen.hpp"

namespace {

// A terminal that takes the bytes and throws them away.
class NullTerminal : public morvane::TerminalLink {
public:
    bool send(std::string_view bytes) override {
        ++frames;
        sentBytes += bytes.size();
        return true;
    }
    morvane::TerminalSize size() const override { return {}; }
    bool takeRedrawRequest() override { return false; }
    int startCursorStyle() const override { return -1; }
    void restore() override {}

    long frames = 0;
    long sentBytes = 0;
};

void refreshProgressLine(morvane::TextScreen& screen, std::int16_t page) {
    screen.moveCursor(11, 30);
    screen.printItem("Now writing page # ");
    screen.printInteger(page);
}

void BM_BusyFrameAtEveryPageBreak(benchmark::State& state) {
    morvane::TextScreen screen;
    NullTerminal terminal;
    morvane::TerminalPresenter presenter(screen, &terminal, {});
    std::int16_t page = 1;
    for (auto _ : state) {
        refreshProgressLine(screen, page);
        page = static_cast<std::int16_t>(page == 32767 ? 1 : page + 1);
        presenter.busyFrame();
    }
    state.counters["frames"] = static_cast<double>(terminal.frames);
}
BENCHMARK(BM_BusyFrameAtEveryPageBreak);

void BM_FullScreenFrame(benchmark::State& state) {
    morvane::TextScreen screen;
    NullTerminal terminal;
    const auto mode =
        state.range(0) ? morvane::ColourMode::TrueColour : morvane::ColourMode::Standard16;
    morvane::TerminalPresenter presenter(screen, &terminal, {mode, {}});
    std::string text;
    for (int byte = 32; byte < 256; ++byte) text += static_cast<char>(byte);
    int colours = 0;
    for (auto _ : state) {
        screen.setColours(colours % 16, (colours / 16) % 8);
        ++colours;
        screen.clearScreen();
        for (int row = 0; row < 8; ++row) screen.putText(text);
        presenter.frame();
    }
    state.counters["bytes/frame"] =
        static_cast<double>(terminal.sentBytes) / static_cast<double>(terminal.frames);
}
BENCHMARK(BM_FullScreenFrame)->Arg(0)->Arg(1);

// The frame sent before every wait when nothing has changed: every cell compared, nothing sent.
void BM_UnchangedFrame(benchmark::State& state) {
    morvane::TextScreen screen;
    NullTerminal terminal;
    morvane::TerminalPresenter presenter(screen, &terminal, {});
    screen.clearScreen();
    for (int row = 0; row < 20; ++row)
        screen.printItem("Filename to process: (include drive path)");
    presenter.frame();
    for (auto _ : state) presenter.frame();
    state.counters["frames"] = static_cast<double>(terminal.frames);
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace

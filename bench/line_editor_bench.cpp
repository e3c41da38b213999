// A burst of keys typed ahead goes into the line in batches of 16, against the same keys arriving
// one per wait: each put-in rewrites the line from the cursor to its end.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "input/keyboard.hpp"
#include "input/line_editor.hpp"
#include "screen/text_screen.hpp"
#include "sound/tunes.hpp"

namespace {

using namespace morvane;

class SilentTunes : public Tunes {
public:
    void play(std::string_view) override {}
    bool sequencerRunning() const override { return false; }
    void waitUntilStopped() override {}
};

// Keys from a fixed script; when typedAhead, poll() sees them, else only wait() hands them out.
class BurstKeyboard : public Keyboard {
public:
    BurstKeyboard(std::string script, bool typedAhead)
        : script_(std::move(script)), typedAhead_(typedAhead) {}
    void rewind() { next_ = 0; }
    KeyEvent poll() override { return typedAhead_ ? take() : KeyEvent{}; }
    KeyEvent wait() override { return take(); }
    void discardTyped() override {}

private:
    KeyEvent take() {
        if (next_ == script_.size()) return {KeyEvent::Kind::EndOfInput, {}};
        const Key key{static_cast<std::uint8_t>(script_[next_++]), 0};
        return {KeyEvent::Kind::Key, key};
    }
    std::string script_;
    bool typedAhead_;
    std::size_t next_ = 0;
};

// A 40-character line, then the cursor to its start, insert mode, a burst, Enter.
std::string burstScript(std::int64_t burst) {
    std::string script(40, 'a');
    script += '\x0B';  // Ctrl-K: to the first position
    script += '\x12';  // Ctrl-R: insert mode
    script.append(static_cast<std::size_t>(burst), 'b');
    script += '\r';
    return script;
}

void runBurst(benchmark::State& state, bool typedAhead) {
    TextScreen screen;
    SilentTunes tunes;
    BurstKeyboard keyboard(burstScript(state.range(0)), typedAhead);
    for (auto _ : state) {
        keyboard.rewind();
        screen.moveCursor(10, 1);
        LineEditor editor(screen, keyboard, tunes);
        benchmark::DoNotOptimize(editor.edit());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BurstTypedAhead(benchmark::State& state) { runBurst(state, true); }
void BM_BurstOnePerWait(benchmark::State& state) { runBurst(state, false); }

}  // namespace

BENCHMARK(BM_BurstTypedAhead)->Arg(16)->Arg(200);
BENCHMARK(BM_BurstOnePerWait)->Arg(16)->Arg(200);

// The tone player's work that runs against the clock: reading a tune (before the sequencer
// starts), one sequencer tick, and one block of samples for the sound card.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "sound/music_reader.hpp"
#include "sound/program_tunes.hpp"
#include "sound/square_wave.hpp"
#include "sound/tone_sequencer.hpp"

namespace {

using namespace morvane;

void BM_ReadFirstTune(benchmark::State& state) {
    for (auto _ : state) {
        PlayState playState;
        std::size_t position = 0;
        int notes = 0;
        while (readElement(kFirstTune, position, playState).kind != MusicElement::Kind::End)
            ++notes;
        benchmark::DoNotOptimize(notes);
    }
}
BENCHMARK(BM_ReadFirstTune);

class NoTicks : public TickSource {
public:
    void start(TickTarget&) override {}
    void stop() override {}
};

class NoTones : public ToneOutput {
public:
    void sound(std::uint16_t hertz) override { benchmark::DoNotOptimize(hertz); }
};

// Ticks through records of 6 ticks, as in the program's tunes: mostly counting down, a record
// change every sixth tick.
void BM_SequencerTick(benchmark::State& state) {
    NoTicks ticks;
    NoTones tones;
    ToneSequencer sequencer(ticks, tones);
    for (auto _ : state) {
        if (!sequencer.running()) {
            state.PauseTiming();
            for (int i = 0; i < 38; ++i) sequencer.tryQueue({RecordKind::Note, 6, 1047});
            sequencer.startStep();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(sequencer.tick());
    }
}
BENCHMARK(BM_SequencerTick);

void BM_SquareWaveBlock(benchmark::State& state) {
    SquareWave wave;
    std::array<std::int16_t, 240> block{};
    for (auto _ : state) {
        wave.render(block.data(), block.size(), 1976);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_SquareWaveBlock);

}  // namespace

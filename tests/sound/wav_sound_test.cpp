// The two tunes written to a WAV file and measured back from the samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/program_tunes.hpp"
#include "sound/sound_choice.hpp"
#include "sound/square_wave.hpp"
#include "sound/tick_timing.hpp"

namespace morvane {
namespace {

struct Wav {
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0, dataBytes = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t little(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    Wav wav;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8);
    wav.format = static_cast<std::uint16_t>(little(bytes, 20, 2));
    wav.channels = static_cast<std::uint16_t>(little(bytes, 22, 2));
    wav.rate = little(bytes, 24, 4);
    wav.bits = static_cast<std::uint16_t>(little(bytes, 34, 2));
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    wav.dataBytes = little(bytes, 40, 4);
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(little(bytes, at, 2)));
    return wav;
}

// Where each run of sound begins and ends (one past its last sample that is not 0).
struct SoundingRun {
    std::size_t begin, end;
};

std::vector<SoundingRun> soundingRuns(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t kQuiet = 1000;
    std::vector<SoundingRun> runs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        if (runs.empty() || i - runs.back().end >= kQuiet)
            runs.push_back({i, i + 1});
        else
            runs.back().end = i + 1;
    }
    return runs;
}

// Rising edges to a fraction of a sample. The wave holds -A or +A between edges; the sample that
// spans an edge holds the wave's average over its span, which tells where in it the edge lies.
std::vector<double> risingEdges(const std::vector<std::int16_t>& samples, const SoundingRun& run) {
    const double amplitude = SquareWave::kAmplitude;
    std::vector<double> edges;
    for (std::size_t i = run.begin + 1; i < run.end; ++i) {
        const bool wasLow = samples[i - 1] <= -amplitude + 1;
        const bool isLow = samples[i] <= -amplitude + 1;
        if (wasLow && !isLow)
            edges.push_back(static_cast<double>(i) + (1.0 - samples[i] / amplitude) / 2.0);
    }
    return edges;
}

struct MeasuredNote {
    std::vector<double> edges;
    double hertz = 0;
};

void checkTune(const std::vector<std::int16_t>& samples, const SoundingRun& run,
               const std::vector<int>& table, const char* which) {
    SCOPED_TRACE(which);
    constexpr int kTicksPerNote = 6;
    const auto boundary = [&](std::size_t note) {
        return static_cast<double>(run.begin) +
               static_cast<double>(tickSample(static_cast<std::int64_t>(note) * kTicksPerNote));
    };
    const std::vector<double> edges = risingEdges(samples, run);
    std::vector<MeasuredNote> notes(table.size());
    for (double edge : edges) {
        if (edge >= boundary(table.size())) break;  // the fade after the last note
        std::size_t note = 0;
        while (note + 1 < table.size() && edge >= boundary(note + 1)) ++note;
        notes[note].edges.push_back(edge);
    }
    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE("note " + std::to_string(n + 1));
        MeasuredNote& note = notes[n];
        const double seconds = (boundary(n + 1) - boundary(n)) / kSampleRate;
        const double cycles = table[n] * seconds;
        ASSERT_GE(note.edges.size(), 3U);
        EXPECT_GE(static_cast<double>(note.edges.size()), std::floor(cycles) - 1);
        EXPECT_LE(static_cast<double>(note.edges.size()), std::ceil(cycles) + 1);
        note.hertz = kSampleRate * static_cast<double>(note.edges.size() - 1) /
                     (note.edges.back() - note.edges.front());
        EXPECT_NEAR(note.hertz, table[n], 5.0);
    }
    // Between two notes the wave keeps its phase: from the last rising edge of one note to the
    // first of the next is one cycle, part at the old frequency and part at the new. That puts
    // the change of frequency at B, which must fall on the tick grid.
    for (std::size_t n = 0; n + 1 < table.size(); ++n) {
        if (table[n] == table[n + 1]) continue;  // no change to see
        const double a = notes[n].edges.back();
        const double b = notes[n + 1].edges.front();
        const double before = notes[n].hertz / kSampleRate;
        const double after = notes[n + 1].hertz / kSampleRate;
        const double changeAt = (1.0 + before * a - after * b) / (before - after);
        EXPECT_NEAR(changeAt, boundary(n + 1), 1.0) << "boundary before note " << n + 2;
    }
    // The tune ends on the grid too: after its 84th tick only the half-millisecond fade is left.
    EXPECT_GE(static_cast<double>(run.end), boundary(table.size()));
    EXPECT_LE(static_cast<double>(run.end), boundary(table.size()) + SquareWave::kRampSamples);
}

TEST(WavSound, TheTwoTunesSoundAtTheirPitchesOnTheTickGrid) {
    const std::string path = ::testing::TempDir() + "morvane-tunes.wav";
    {
        auto player = std::make_unique<TonePlayer>(openSoundOutput("wav:" + path));
        ASSERT_EQ(player->outputName(), "wav");
        player->play(kFirstTune);
        player->waitUntilStopped();
        player->play(kSecondTune);
        player->waitUntilStopped();
    }
    const Wav wav = readWav(path);
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, 48000U);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.dataBytes, wav.samples.size() * 2);

    const std::vector<SoundingRun> runs = soundingRuns(wav.samples);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[0].begin, 0U);
    checkTune(wav.samples, runs[0],
              {1047, 1109, 1175, 1245, 1319, 1397, 1480, 1568, 1661, 1760, 1661, 1865, 1865, 1976},
              "first tune");
    checkTune(wav.samples, runs[1],
              {523, 554, 587, 622, 659, 699, 740, 784, 831, 880, 831, 932, 932, 988},
              "second tune");
    std::remove(path.c_str());
}

TEST(WavSound, UnwritablePathMeansSilence) {
    const auto output = openSoundOutput("wav:/nonexistent-directory/tunes.wav");
    EXPECT_EQ(output->name(), "off");
}

}  // namespace
}  // namespace morvane

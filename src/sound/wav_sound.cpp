/*
 * Renders the tune into a WAV file, with tick numbers rather than the clock deciding how many
 * samples are written. Before each tick the samples up to that tick's position are rendered with
 * the tone still in force, and only then may the tick change it. When a run ends, a fade and a
 * pause are added and the header is rewritten with the new length. Ticks and rendering share the
 * timer's thread, so the destructor ends that thread before it touches the file.
 */
#include "sound/wav_sound.hpp"

#include <algorithm>
#include <array>

#include "sound/tick_timing.hpp"

namespace morvane {

namespace {

constexpr std::size_t kHeaderBytes = 44;

void put16(unsigned char*& at, unsigned value) {
    *at++ = static_cast<unsigned char>(value & 0xFF);
    *at++ = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Low half first, giving the little-endian order WAV requires.
void put32(unsigned char*& at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at, value >> 16);
}

void putText(unsigned char*& at, const char (&text)[5]) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<unsigned char>(text[i]);
}

}  // namespace

std::unique_ptr<WavSound> WavSound::create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<WavSound>(new WavSound(file));
}

WavSound::WavSound(std::FILE* file) : file_(file) {
    writeHeader();
    // The cast is made here because the listener base is private, so make_unique could not convert
    // the pointer itself.
    timer_ = std::make_unique<TimerTick>(static_cast<TickListener*>(this));
}

WavSound::~WavSound() {
    timer_.reset();  // no tick runs from here on
    // A finished run has already faded the wave out, so its tail is not added a second time.
    if (!wave_.silent()) runEnded();
    writeHeader();
    std::fclose(file_);
}

void WavSound::writeHeader() {
    std::array<unsigned char, kHeaderBytes> header{};
    unsigned char* at = header.data();
    const auto dataBytes = static_cast<std::uint32_t>(written_ * 2);
    putText(at, "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and length: 44 - 8 = 36, plus the data.
    put32(at, 36 + dataBytes);
    putText(at, "WAVE");
    putText(at, "fmt ");
    put32(at, 16);
    put16(at, 1);  // PCM
    put16(at, 1);  // mono
    put32(at, kSampleRate);
    put32(at, kSampleRate * 2);
    put16(at, 2);
    put16(at, 16);
    putText(at, "data");
    put32(at, dataBytes);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    // Back to the end, so that later samples are appended rather than written over the data.
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
}

void WavSound::renderUntil(std::int64_t sample, std::uint16_t hertz) {
    std::array<std::int16_t, 512> samples{};
    std::array<unsigned char, 1024> bytes{};
    while (written_ < sample) {
        // At most one buffer of 512 samples per pass: a span of 1200 is written as 512, 512 and
        // 176.
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(sample - written_, 512));
        wave_.render(samples.data(), count, hertz);
        for (std::size_t i = 0; i < count; ++i) {
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
        }
        std::fwrite(bytes.data(), 1, count * 2, file_);
        written_ += static_cast<std::int64_t>(count);
    }
}

void WavSound::beforeTick(std::int64_t tick) {
    // Tick positions count from here: tick 1 lies 82 samples on, tick 2 164 and tick 3 247, so the
    // third span takes 83.
    if (tick == 0) runStart_ = written_;
    // Up to this tick the tone the last tick set is sounding.
    renderUntil(runStart_ + tickSample(tick), hertz_);
}

void WavSound::runEnded() {
    // The 24 ramp samples let a full-level tone reach zero before the 4800 silent ones.
    renderUntil(written_ + SquareWave::kRampSamples + kSilenceAfterTune, 0);
    writeHeader();
}

}  // namespace morvane

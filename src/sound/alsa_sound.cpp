/*
 * Plays tunes as a mono square wave, rendered in fixed blocks and written to an ALSA device. For
 * each tune runTicks calls the target at the samples where ticks fall, renders the wave between
 * them at the pitch in hertz_, and hands each full block to write, which keeps time by the device
 * or by the clock. A tune ends with a fade, silence and a drain.
 */
#include "sound/alsa_sound.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include "sound/tick_timing.hpp"

namespace morvane {

namespace {

// At 48 kHz this is the 960 samples of kBufferSamples; the pacing in write relies on the two
// agreeing.
constexpr unsigned kLatencyMicroseconds = 20000;
constexpr std::size_t kBlock = AlsaSound::kBlockSamples;
constexpr std::size_t kTrailingSilence = 480;

extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void AlsaSound::keepAlsaQuiet() { snd_lib_error_set_handler(ignoreAlsaMessage); }

std::unique_ptr<AlsaSound> AlsaSound::open(const std::string& device) {
    keepAlsaQuiet();
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so that a device another program holds is refused at once.
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    // Back to blocking mode, since the writes are to wait for room in the buffer.
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           static_cast<unsigned>(kSampleRate), 1, kLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::unique_ptr<AlsaSound>(new AlsaSound(pcm));
}

AlsaSound::AlsaSound(snd_pcm_t* pcm) : pcm_(pcm) {
    thread_ =
        std::make_unique<TickThread>([this](TickTarget& target, const std::atomic<bool>& stopping) {
            runTicks(target, stopping);
        });
}

AlsaSound::~AlsaSound() {
    // The thread writes to pcm_, so it has to be gone before the device is closed.
    thread_.reset();
    snd_pcm_close(pcm_);
}

void AlsaSound::write(const std::int16_t* samples, std::size_t count) {
    runSamples_ += static_cast<std::int64_t>(count);
    while (count > 0 && !failed_) {
        // May take fewer samples than asked, so the loop goes on with the rest; after a recovered
        // error the same samples are tried again.
        const snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, count);
        if (done >= 0) {
            samples += done;
            count -= static_cast<std::size_t>(done);
        } else if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0) {
            failed_ = true;
        }
    }
    // A failed device, or one that does not block (null, a file), leaves the pace to the clock.
    const std::int64_t ahead =
        runSamples_ - (failed_ ? 0 : kBufferSamples + static_cast<std::int64_t>(kBlock));
    if (ahead > 0) {
        // With a working device, 1440 samples written are 240 ahead, so the wait ends 5 ms after
        // the start of the tune. The nanoseconds can pass a whole second, which is carried into
        // tv_sec below.
        const std::int64_t due = runStart_.tv_nsec + ahead * 1'000'000'000 / kSampleRate;
        struct timespec deadline {};
        deadline.tv_sec = runStart_.tv_sec + static_cast<time_t>(due / 1'000'000'000);
        deadline.tv_nsec = static_cast<long>(due % 1'000'000'000);
        // The deadline is absolute, so a sleep cut short by a signal is resumed without drifting.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
}

void AlsaSound::runTicks(TickTarget& target, const std::atomic<bool>& stopping) {
    clock_gettime(CLOCK_MONOTONIC, &runStart_);
    runSamples_ = 0;
    // The drain at the end of a tune leaves the device stopped; it must be prepared before it
    // takes samples again.
    if (!failed_) snd_pcm_prepare(pcm_);
    std::array<std::int16_t, kBlock> block{};
    std::int64_t tick = 0;
    std::int64_t blockStart = 0;
    bool running = true;
    while (running) {
        std::size_t filled = 0;
        while (filled < kBlock) {
            const std::int64_t nextTick = tickSample(tick) - blockStart;
            // Ticks 0, 1 and 2 fall at samples 0, 82 and 164 of the first block; tick 3, at 247,
            // becomes sample 7 of the second. Once running is false, the block is filled up
            // without further ticks.
            if (running && nextTick <= static_cast<std::int64_t>(filled)) {
                running = !stopping && target.tick();
                ++tick;
                continue;
            }
            const std::size_t upTo =
                running ? std::min<std::size_t>(kBlock, static_cast<std::size_t>(nextTick))
                        : kBlock;
            wave_.render(block.data() + filled, upTo - filled, hertz_);
            filled = upTo;
        }
        write(block.data(), kBlock);
        blockStart += kBlock;
    }
    // The fade and a little silence, then let the device play out what it holds.
    for (std::size_t left = SquareWave::kRampSamples + kTrailingSilence; left > 0;) {
        const std::size_t count = std::min(left, kBlock);
        wave_.render(block.data(), count, 0);
        write(block.data(), count);
        left -= count;
    }
    if (!failed_) snd_pcm_drain(pcm_);
}

}  // namespace morvane

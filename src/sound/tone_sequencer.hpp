#pragma once
// The queue's two sides. play adds records and starts the sequencer; the tick takes them off and
// sets the tone output. One lock makes every add and every removal, with its counter updates,
// indivisible as seen from the other side; the counters are also readable without it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "sound/note_queue.hpp"
#include "sound/tone_output.hpp"

namespace morvane {

class ToneSequencer : public TickTarget {
public:
    ToneSequencer(TickSource& ticks, ToneOutput& tones) : ticks_(ticks), tones_(tones) {}

    // False when the queue is full.
    bool tryQueue(const ToneRecord& record);
    // Starts the sequencer when records wait and it is not running.
    void startStep();

    // notesWaiting OR ticksLeft is 2 or more: more than the last tick of the last note is left.
    bool busy() const { return (notesWaiting_.load() | ticksLeft_.load()) >= 2; }
    bool running() const { return running_.load(); }
    std::uint16_t notesWaiting() const { return notesWaiting_.load(); }
    std::uint16_t ticksLeft() const { return ticksLeft_.load(); }
    std::size_t queued() const;

    // The waits sleep until the tick changes something, and notice a terminating signal within
    // about 50 ms.
    void waitWhileBusy();
    void waitForRoom();
    void waitUntilStopped();

    // Stops the sequencer, silences the output and discards every record; returns once no tick
    // runs any more.
    void shutdown();

    bool tick() override;

private:
    template <typename Done>
    void waitUntil(Done done);

    TickSource& ticks_;
    ToneOutput& tones_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    NoteQueue queue_;
    std::atomic<std::uint16_t> notesWaiting_{0};
    std::atomic<std::uint16_t> ticksLeft_{0};
    std::atomic<bool> running_{false};
};

}  // namespace morvane

#pragma once
// Plays music strings: reads the whole string into the note queue, starts the sequencer and, in
// foreground mode, waits until the tune has all but ended.

#include <memory>
#include <string_view>

#include "sound/music_reader.hpp"
#include "sound/play_state.hpp"
#include "sound/tone_output.hpp"
#include "sound/tone_sequencer.hpp"
#include "sound/tunes.hpp"

namespace morvane {

class TonePlayer : public Tunes {
public:
    explicit TonePlayer(std::unique_ptr<SoundOutput> output);
    ~TonePlayer() override;
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // Error 5 for a fault in the string; records queued before the fault stay queued.
    void play(std::string_view musicString) override;
    bool sequencerRunning() const override { return sequencer_.running(); }
    void waitUntilStopped() override { sequencer_.waitUntilStopped(); }

    // Start values, empty queue, silence, sequencer stopped.
    void reset();
    // A tune still sounding is cut off and nothing queued is played.
    void shutdown() { sequencer_.shutdown(); }

    const PlayState& state() const { return state_; }
    std::uint16_t notesWaiting() const { return sequencer_.notesWaiting(); }
    std::uint16_t ticksLeft() const { return sequencer_.ticksLeft(); }
    std::size_t queued() const { return sequencer_.queued(); }
    bool busy() const { return sequencer_.busy(); }
    std::string_view outputName() const { return output_->name(); }

private:
    // False when the queue filled before the whole element went in.
    bool queueElement(const MusicElement& element);

    std::unique_ptr<SoundOutput> output_;
    ToneSequencer sequencer_;
    PlayState state_;
    bool soundPartQueued_ = false;
};

}  // namespace morvane

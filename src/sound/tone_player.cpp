/*
 * Feeds music strings to the sequencer element by element, splitting each note into a sounding
 * part and an optional silent gap. When the queue fills, playing is started to drain it and the
 * same element is tried again. The settings and the half-queued mark outlive a single call.
 */
#include "sound/tone_player.hpp"

#include "sound/note_length.hpp"

namespace morvane {

TonePlayer::TonePlayer(std::unique_ptr<SoundOutput> output)
    : output_(std::move(output)), sequencer_(output_->ticks(), output_->tones()) {}

// The ticks must end while the sequencer is still whole, since output_, which supplies them, is
// destroyed after it.
TonePlayer::~TonePlayer() { shutdown(); }

void TonePlayer::reset() {
    sequencer_.shutdown();
    state_ = PlayState{};
    soundPartQueued_ = false;
}

bool TonePlayer::queueElement(const MusicElement& element) {
    if (element.kind == MusicElement::Kind::Rest)
        return sequencer_.tryQueue({RecordKind::Note, unitsToTicks(element.units), 0});
    const NoteParts parts = articulate(element.units, state_.articulation);
    // A note may need two records. If the sound went in but the gap did not fit, the mark makes
    // the retry add just the gap, so the note is not heard twice.
    if (!soundPartQueued_) {
        if (!sequencer_.tryQueue({RecordKind::Note, unitsToTicks(parts.sound), element.frequency}))
            return false;
        soundPartQueued_ = true;
    }
    if (parts.silence > 0 &&
        !sequencer_.tryQueue({RecordKind::Gap, unitsToTicks(parts.silence), 0}))
        return false;
    soundPartQueued_ = false;
    return true;
}

void TonePlayer::play(std::string_view musicString) {
    std::size_t position = 0;
    for (;;) {
        const std::size_t elementStart = position;
        const MusicElement element = readElement(musicString, position, state_);
        if (element.kind == MusicElement::Kind::End) break;
        if (element.kind != MusicElement::Kind::Note && element.kind != MusicElement::Kind::Rest)
            continue;
        if (!queueElement(element)) {
            // Full: let the sequencer make room, then read the element again from its start.
            sequencer_.startStep();
            sequencer_.waitForRoom();
            position = elementStart;
        }
    }
    // Needed for a string that never filled the queue; it does nothing if the sequencer already
    // runs.
    sequencer_.startStep();
    if (state_.foreground) sequencer_.waitWhileBusy();
}

}  // namespace morvane

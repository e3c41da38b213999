#pragma once
// One entry of the note queue: a sounding note or a rest (counted in notesWaiting), or the silent
// gap that articulation adds after a note (not counted).

#include <cstdint>

namespace morvane {

enum class RecordKind : std::uint8_t { Gap = 0, Note = 1 };

struct ToneRecord {
    RecordKind kind = RecordKind::Note;
    std::uint16_t ticks = 1;      // at least 1
    std::uint16_t frequency = 0;  // Hz; 0 is silence
    friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

}  // namespace morvane

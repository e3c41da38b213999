#pragma once
// The fixed ring of tone records between play and the sequencer. Its store is part of the object,
// so nothing is allocated once the player exists. Not locked itself: the sequencer's lock makes
// each add and each removal one step as seen from the other side.

#include <array>
#include <cstddef>
#include <optional>

#include "sound/tone_record.hpp"

namespace morvane {

class NoteQueue {
public:
    static constexpr std::size_t kCapacity = 38;

    bool full() const { return count_ == kCapacity; }
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    // False when full.
    bool add(const ToneRecord& record);
    std::optional<ToneRecord> take();
    void clear();

private:
    std::array<ToneRecord, kCapacity> records_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace morvane

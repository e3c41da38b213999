/*
 * A ring buffer that hands tone records out in the order they were added; add refuses when it is
 * full, and take gives nothing when it is empty.
 */
#include "sound/note_queue.hpp"

namespace morvane {

bool NoteQueue::add(const ToneRecord& record) {
    if (full()) return false;
    // With first_ at 36 and count_ at 5 the record goes to index 41 % 38 = 3.
    records_[(first_ + count_) % kCapacity] = record;
    ++count_;
    return true;
}

std::optional<ToneRecord> NoteQueue::take() {
    if (empty()) return std::nullopt;
    const ToneRecord record = records_[first_];
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return record;
}

void NoteQueue::clear() {
    first_ = 0;
    count_ = 0;
}

}  // namespace morvane

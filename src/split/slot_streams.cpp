/*
 * Lets libqpdf read a document and write an output through numbered file slots, with one block of
 * memory on each side. Reads copy out of a 64 KiB window that fill moves to wherever the position
 * stands, so a seek only changes a number and costs no I/O by itself. Writes gather in a 256 KiB
 * block that flush hands to the slot. A failed read is raised at once, while a failed write is
 * kept until raiseWhatStopped is called after finish.
 */
#include "split/slot_streams.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>

#include "errors/termination.hpp"
#include "files/file_slots.hpp"

namespace morvane {

namespace {

constexpr std::size_t kWindow = 64 * 1024;
constexpr std::size_t kOutputBlock = 256 * 1024;

}  // namespace

SlotSource::SlotSource(FileSlots& slots, int slot)
    : slots_(slots),
      slot_(slot),
      name_("the document"),
      length_(slots.knownLength(slot)),
      window_(kWindow) {}

bool SlotSource::fill() {
    // A window size of 0, at the start or after a failed read, fails this test and forces a read.
    if (position_ >= windowStart_ &&
        position_ < windowStart_ + static_cast<qpdf_offset_t>(windowSize_))
        return true;
    if (position_ >= length_) return false;
    // Windows begin at multiples of 64 KiB: position 70000 loads from 65536, so stepping back as
    // far as 65536 needs no new read.
    windowStart_ = position_ - position_ % static_cast<qpdf_offset_t>(kWindow);
    windowSize_ = static_cast<std::size_t>(
        std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(kWindow), length_ - windowStart_));
    // The document is a regular file of known length: bytes short of it mean it shrank, and the
    // slots say so.
    if (auto failure = slots_.readAt(slot_, windowStart_, std::span(window_.data(), windowSize_))) {
        // The buffer may be partly overwritten, so no later call may take it for loaded.
        windowSize_ = 0;
        raiseFailure(*failure);
    }
    return true;
}

size_t SlotSource::read(char* into, size_t length) {
    last_offset = position_;
    std::size_t done = 0;
    while (done < length && fill()) {
        const std::size_t at = static_cast<std::size_t>(position_ - windowStart_);
        const std::size_t count = std::min(length - done, windowSize_ - at);
        std::memcpy(into + done, window_.data() + at, count);
        done += count;
        position_ += static_cast<qpdf_offset_t>(count);
    }
    return done;
}

void SlotSource::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t to = offset;
    if (whence == SEEK_CUR) to += position_;
    if (whence == SEEK_END) to += length_;
    if (to < 0) throw std::runtime_error("seek before the start of the document");
    // An offset past the end is accepted; fill then returns false and read returns 0.
    position_ = to;
}

void SlotSource::unreadCh(char) {
    if (position_ > 0) --position_;
}

// Where the line that holds the position ends: the offset of its first end-of-line byte, with
// the position moved past every end-of-line byte that follows.
qpdf_offset_t SlotSource::findAndSkipNextEOL() {
    while (fill()) {
        const std::size_t at = static_cast<std::size_t>(position_ - windowStart_);
        const std::uint8_t* begin = window_.data() + at;
        const std::uint8_t* end = window_.data() + windowSize_;
        const std::uint8_t* found = std::find_if(
            begin, end, [](std::uint8_t byte) { return byte == '\n' || byte == '\r'; });
        // With no line end in the window this lands on the window's end, and the next fill loads
        // the one after it.
        position_ += found - begin;
        if (found != end) break;
    }
    const qpdf_offset_t lineEnd = position_;
    while (fill()) {
        const std::uint8_t byte = window_[static_cast<std::size_t>(position_ - windowStart_)];
        if (byte != '\n' && byte != '\r') break;
        ++position_;
    }
    return lineEnd;
}

SlotPipeline::SlotPipeline(FileSlots& slots, int slot, std::function<void(std::uint64_t)> written)
    : Pipeline("output", nullptr), slots_(slots), slot_(slot), written_(std::move(written)) {
    block_.reserve(kOutputBlock);
}

void SlotPipeline::write(unsigned char const* data, size_t length) {
    // A 600 KiB write into an empty block flushes twice and leaves 88 KiB for finish; once
    // stopped, the remaining bytes are dropped.
    while (length > 0 && !stopped_) {
        const std::size_t count = std::min(length, kOutputBlock - block_.size());
        block_.insert(block_.end(), data, data + count);
        data += count;
        length -= count;
        if (block_.size() == kOutputBlock) flush();
    }
}

void SlotPipeline::finish() { flush(); }

void SlotPipeline::flush() noexcept {
    if (block_.empty() || stopped_) return;
    RunOutcome outcome = slots_.writeRun(slot_, block_);
    // Counted before the failure is looked at, since a run that fails may have written some of its
    // bytes.
    total_ += outcome.written;
    block_.clear();
    if (outcome.failure) {
        failure_ = std::move(outcome.failure);
        stopped_ = true;
        return;
    }
    written_(total_);
    stopped_ = terminationSignal() != 0;
}

void SlotPipeline::raiseWhatStopped() {
    // A failed write is raised ahead of a signal.
    if (failure_) slots_.failWrite(*failure_);
    checkTermination();
}

}  // namespace morvane

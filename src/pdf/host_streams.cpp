/*
 * Serves a document of known length through one window of memory, and gathers output into blocks
 * before the host gets them. Reading and line searching both go through fill(), which loads the
 * window around position_; seeking only moves position_, so the host is not called until bytes are
 * needed. On the output side, finish() must follow the last write(), or a partly filled block
 * never leaves.
 */
#include "pdf/host_streams.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace morvane {

namespace {

constexpr std::size_t kWindow = 64 * 1024;
constexpr std::size_t kOutputBlock = 256 * 1024;

}  // namespace

HostSource::HostSource(const PdfHost& host) : host_(host), window_(kWindow) {}

bool HostSource::fill() {
    const qpdf_offset_t windowEnd = windowStart_ + static_cast<qpdf_offset_t>(windowSize_);
    if (position_ >= windowStart_ && position_ < windowEnd) return true;
    if (position_ >= host_.length) return false;
    // Windows start at multiples of kWindow: in a document of 100000 bytes, position 70000 loads
    // from 65536, and the window holds the remaining 34464 bytes.
    windowStart_ = position_ - position_ % static_cast<qpdf_offset_t>(kWindow);
    windowSize_ = static_cast<std::size_t>(
        std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(kWindow), host_.length - windowStart_));
    if (!host_.read(host_.context, windowStart_, window_.data(), windowSize_)) {
        // The failed read may have overwritten part of the window; size zero keeps a later call
        // from serving those bytes.
        windowSize_ = 0;
        throw HostStopped{};
    }
    return true;
}

size_t HostSource::read(char* into, size_t length) {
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

void HostSource::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t to = offset;
    if (whence == SEEK_CUR) to += position_;
    if (whence == SEEK_END) to += host_.length;
    if (to < 0) throw std::runtime_error("seek before the start of the document");
    position_ = to;
}

// The character is ignored: stepping back is enough, as the next read takes the byte from the
// document again.
void HostSource::unreadCh(char) {
    if (position_ > 0) --position_;
}

// Where the line that holds the position ends: the offset of its first end-of-line byte, with
// the position moved past every end-of-line byte that follows.
qpdf_offset_t HostSource::findAndSkipNextEOL() {
    while (fill()) {
        const std::size_t at = static_cast<std::size_t>(position_ - windowStart_);
        const std::uint8_t* begin = window_.data() + at;
        const std::uint8_t* end = window_.data() + windowSize_;
        const std::uint8_t* found = std::find_if(
            begin, end, [](std::uint8_t byte) { return byte == '\n' || byte == '\r'; });
        // With no end of line in this window, position_ lands on its end and the next fill() loads
        // the one after. For "ab\r\n\ncd" read from 0, the result is 2 and position_ ends at 5.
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

HostPipeline::HostPipeline(const PdfHost& host, int slot)
    : Pipeline("output", nullptr), host_(host), slot_(slot) {
    block_.reserve(kOutputBlock);
}

void HostPipeline::write(unsigned char const* data, size_t length) {
    while (length > 0 && !stopped_) {
        // A full block is flushed at once, so there is room here for at least one byte and the
        // loop advances.
        const std::size_t count = std::min(length, kOutputBlock - block_.size());
        block_.insert(block_.end(), data, data + count);
        data += count;
        length -= count;
        if (block_.size() == kOutputBlock) flush();
    }
}

void HostPipeline::finish() { flush(); }

void HostPipeline::flush() noexcept {
    if (block_.empty() || stopped_) return;
    // The host is asked whether it is stopping only after a successful write; either answer sets
    // stopped_ for good.
    stopped_ = !host_.write(host_.context, slot_, block_.data(), block_.size()) ||
               host_.stopping(host_.context);
    block_.clear();
}

}  // namespace morvane

/*
 * Reads blocks in order on one thread, asking the ring for room before each, until the ring
 * refuses or a read reports its end.
 */
#include "split/block_read_ahead.hpp"

#include "errors/quiet_thread.hpp"
#include "split/ring_monitor.hpp"

namespace morvane {

bool BlockReadAhead::start(const sigset_t& takes) noexcept {
    try {
        thread_ = startQuietThread([this] { work(); }, takes);
        return true;
    } catch (...) {
        return false;
    }
}

void BlockReadAhead::join() noexcept {
    if (thread_.joinable()) thread_.join();
}

void BlockReadAhead::work() noexcept {
    for (std::size_t block = 0; ring_.roomFor(block); ++block) {
        const Outcome outcome = read_(block);
        // ReadLast still hands its block over before the loop breaks.
        if (outcome != Outcome::Ended) ring_.read(block);
        if (outcome != Outcome::Read) break;
    }
    ring_.readingEnded();
}

}  // namespace morvane

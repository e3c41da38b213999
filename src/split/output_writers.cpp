/*
 * Runs one thread per output, each asking the ring for its next block, writing it and reporting
 * the result until the ring gives none.
 */
#include "split/output_writers.hpp"

#include "errors/quiet_thread.hpp"
#include "split/ring_monitor.hpp"

namespace morvane {

bool OutputWriters::start() noexcept {
    try {
        for (int writer = 0; writer < 2; ++writer)
            threads_[writer] = startQuietThread([this, writer] { work(writer); });
        return true;
    } catch (...) {
        // A writer already started ends only when the ring does, so stopping comes before joining.
        ring_.stop();
        join();
        return false;
    }
}

void OutputWriters::join() noexcept {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void OutputWriters::work(int writer) noexcept {
    while (const std::optional<std::size_t> block = ring_.nextFor(writer))
        ring_.wrote(writer, *block, write_(*block, writer));
}

}  // namespace morvane

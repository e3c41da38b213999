#include "split/split_tuning.hpp"

#include <sched.h>

namespace morvane {

namespace {

// The processors this process may run on (taskset and cgroups' cpusets included).
int processorsAllowed() noexcept {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return CPU_COUNT(&allowed);
}

}  // namespace

SplitTuning machineSplitTuning() noexcept {
    return {processorsAllowed() >= 2, bestFormFeedScan()};
}

}  // namespace morvane

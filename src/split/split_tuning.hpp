#pragma once
// How a form-feed split runs on this machine: whether the two outputs are written on threads of
// their own, and which scan finds the form feeds. Tests set both, to run every way on any machine.

#include "split/page_dealing.hpp"

namespace morvane {

struct SplitTuning {
    bool twoWriters = false;
    FormFeedScan scan = FormFeedScan::Plain;
};

// Two writers where the program may run on two processors or more; the fastest scan.
SplitTuning machineSplitTuning() noexcept;

}  // namespace morvane

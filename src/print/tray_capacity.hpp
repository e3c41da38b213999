#pragma once
// How many sheets a printer's trays hold, read from the printer-input-tray and
// printer-output-tray values it reports: a pure rule that the print module uses on what cupsd
// answers.

#include <string>
#include <vector>

namespace morvane::tray_capacity {

// Each value is one tray, as its octets say it: "type=sheetFeedAutoRemovableTray;mediafeed=0;
// maxcapacity=250;level=-2;status=0;name=Tray1;". The smallest positive maxcapacity of the
// trays a job's sheets pass through; 0 when none says one. A manual feed is left out: a job's
// sheets are not drawn from it unless it is asked for, and its one sheet would say nothing of
// the trays that are.
int capacityOf(const std::vector<std::string>& trays);

}  // namespace morvane::tray_capacity

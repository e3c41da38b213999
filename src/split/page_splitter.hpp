#pragma once
// Splits a form-feed document, slot 1, into slots 2 (odd pages) and 3 (even pages), telling
// `events` of every page break once the bytes before it are in their files.

#include "split/split_events.hpp"
#include "split/split_tuning.hpp"

namespace morvane {

class FileSlots;

// Adds the document's page breaks to `tally` as they are written; raises the FileError of the
// first file operation that fails, with the breaks before it told and counted. Runs as
// machineSplitTuning() says.
void splitPages(FileSlots& slots, SplitEvents& events, PageTally& tally);
void splitPages(FileSlots& slots, SplitEvents& events, PageTally& tally, const SplitTuning& tuning);

}  // namespace morvane

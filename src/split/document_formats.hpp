#pragma once
// The kinds of document the command line splits, and the one place that picks the splitter for
// each. A new kind is a splitter of its own file and one case in splitterFor.

#include <cstdint>

#include "split/split_events.hpp"

namespace morvane {

class FileSlots;

enum class DocumentFormat : std::uint8_t {
    FormFeed,  // printer-ready bytes, a page ending at every form feed
};

// Splits the document on slot 1 into slots 2 and 3, reporting to events and counting in tally.
using Splitter = void (*)(FileSlots& slots, SplitEvents& events, PageTally& tally);

Splitter splitterFor(DocumentFormat format) noexcept;

}  // namespace morvane

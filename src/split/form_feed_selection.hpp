#pragma once
// A form-feed document with pages chosen (--pages, --copies, a window of sheets): the pages of
// the sequence written in order to a file of their own, which the byte splitter then splits as
// the document. The document is read once, in order and in blocks, so a pipe works and no page
// is indexed; the copies are made by reading back the first file, never the document.

#include <cstdint>
#include <functional>

#include "split/page_selection.hpp"
#include "split/split_events.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

class FileSlots;

struct FormFeedSelected {
    PagesTaken taken;
    PageTally document;       // the document's pages as the split counts them
    std::uint64_t pages = 0;  // what the written file holds: the sequence in its window
    int slot = 1;             // the scratch slot that holds it
};

// Reads slot 1 of `document` to its end. Scratch slot 1 (opened by openScratch(1) first) takes
// one copy of the pages chosen; with more than one copy, slot 2 (opened by openScratch(2) only
// then) takes the copies, each padded to whole sheets, and slot 1 is only read. A page that ends
// without a form feed gets one when another page follows it; the last keeps its bytes as they
// are. Raises the slots' failures; ends at a signal between blocks; events.blockDone follows the
// document's bytes.
FormFeedSelected selectFormFeedPages(FileSlots& document, FileSlots& scratch,
                                     const std::function<void(int slot)>& openScratch,
                                     const PageSelection& selection, SplitEvents& events);

}  // namespace morvane

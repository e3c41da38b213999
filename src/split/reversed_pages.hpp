#pragma once
// The even pages from the last to the first. The document is read backwards a block at a time
// to find where its pages begin; the even pages go out in one forward run, page after page, so
// that after an error or a signal the file holds exactly what was written before it.

#include <cstdint>
#include <functional>

namespace morvane {

class FileSlots;

struct ReversedEven {
    FileSlots& document;  // its slot 1: the document, read at positions
    std::int64_t size;    // the document's length, as the forward pass found it
    std::uint64_t pages;
    bool endsInsidePage;  // bytes follow the last form feed
    FileSlots& even;      // its slot 3: the even-page file, written from its position
    bool pad;             // an odd page count gets an empty page first
};

// busy: called between blocks, for the progress line.
void writeEvenPagesReversed(const ReversedEven& job, const std::function<void()>& busy);

}  // namespace morvane

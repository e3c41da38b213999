#pragma once
// What a splitter tells its caller while it runs. The splitter never draws: the full-screen
// program turns these into its progress rows and frames, the command line into its progress line.

#include <cstddef>
#include <cstdint>

namespace morvane {

class SplitEvents {
public:
    virtual ~SplitEvents() = default;
    // `count` more page breaks, each after the bytes before it are in their files. Called before
    // a failure is raised for the breaks that lie ahead of the failing byte.
    virtual void pageBreaks(std::size_t count) = 0;
    // A block of the document is split: `size` bytes that ended at `position`. The moment for a
    // frame, or a progress line, between blocks.
    virtual void blockDone(std::int64_t position, std::size_t size) = 0;
    // Every page is in its file and neither file is cut yet: what the caller adds after the last
    // page goes out here, so that a failure in it leaves both files uncut, as any failure does.
    virtual void lastPageWritten() {}
};

// How many pages a split found: its form feeds, plus one when bytes came after the last one.
struct PageTally {
    std::uint64_t formFeeds = 0;
    bool endsInsidePage = false;

    std::uint64_t pages() const { return formFeeds + (endsInsidePage ? 1 : 0); }
};

}  // namespace morvane

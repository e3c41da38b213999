#pragma once
// Every call of the main sequence and of the split loop that can fail has its own place, so that
// an error report tells the user which step failed. The callers say where they are with
// `atPlace(...)` right before the call; raiseError reads the place current at that moment. A
// failed file operation carries its place instead, from its step and slot (files/file_failure).

#include <cstdint>

namespace morvane {

struct StatementLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend bool operator==(const StatementLocation&, const StatementLocation&) = default;
};

// The second value of the location. Fixed, so reports of the same failure read the same in every
// run. The values look like code offsets because the report calls them an address.
enum class Place : std::uint16_t {
    StartUp = 0x0010,
    PrepareTitle = 0x0024,
    FirstTune = 0x0031,
    DrawTitle = 0x003A,
    PlaceContinue = 0x0052,
    ContinuePrompt = 0x005E,
    KeyFlush = 0x006B,
    SecondTune = 0x0083,
    DrawRequest = 0x00A6,
    PlaceDocument = 0x00B2,
    DocumentPrompt = 0x00BE,
    PlaceOdd = 0x00E9,
    OddPrompt = 0x00F5,
    PlaceEven = 0x0112,
    EvenPrompt = 0x011E,
    FinishRequest = 0x013B,
    OpenDocument = 0x0147,
    OpenOdd = 0x0156,
    OpenEven = 0x0165,
    DrawProgress = 0x0174,
    SplitBuffers = 0x0186,
    SplitRead = 0x0198,
    SplitWriteOdd = 0x01AF,
    SplitWriteEven = 0x01C4,
    SplitRefresh = 0x01DD,
    SplitCut = 0x01F2,
    CloseDocument = 0x0207,
    CloseOdd = 0x0213,
    CloseEven = 0x021F,
    DrawFarewell = 0x022B,
    EndSteps = 0x0240,
};

// The first value: the same for every place of a run.
inline constexpr std::uint16_t kProgramSegment = 0x1F4A;

void atPlace(Place place) noexcept;
StatementLocation currentLocation() noexcept;

}  // namespace morvane

#pragma once
// The program's one straight run from the first clear to the farewell screen.

#include <functional>

namespace morvane {

class TextScreen;
class Answers;
class Tunes;
class FileSlots;

struct MainSequenceServices {
    TextScreen& screen;
    Answers& answers;
    Tunes& tunes;
    FileSlots& slots;
    std::function<void()> frame;      // brings the terminal up to date with the screen now
    std::function<void()> busyFrame;  // lets the presenter draw while the split runs
};

// Never returns: ends through endProgram, or an error ends it.
[[noreturn]] void mainSequence(MainSequenceServices& services);

}  // namespace morvane

#pragma once
// What the main sequence needs of prompted input: one answer to a prompt, and the no-wait key poll.

#include <string>
#include <string_view>

namespace morvane {

class Answers {
public:
    virtual ~Answers() = default;
    // Shows the prompt (and "? " when questionMark) at the cursor and returns one answer of 0 to
    // 255 bytes; asks again after "Redo from start" as often as needed.
    virtual std::string readAnswer(std::string_view prompt, bool questionMark) = 0;
    // "" when no key waits; else one key, not shown: one byte, or byte 0 and the scan code.
    virtual std::string pollKey() = 0;
};

}  // namespace morvane

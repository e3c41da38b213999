// The music-string reader on any string: it either reads to the end or stops with error 5 at a
// fault, always moves forward, keeps the settings in range, gives notes and rests a real pitch
// and length, and reads an element the same way again from its first character (how a full queue
// is retried).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "errors/program_end.hpp"
#include "sound/music_reader.hpp"

namespace {

using morvane::MusicElement;
using morvane::PlayState;

void require(bool holds) {
    if (!holds) std::abort();
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

void requireSaneState(const PlayState& state) {
    require(inRange(state.octave, 0, 6));
    require(inRange(state.tempo, 32, 255));
    require(inRange(state.defaultLength, 1, 64));
}

// The lowest pitch is C in octave 0, the highest B in octave 6; the shortest note is a 64th at
// tempo 255 (96000 div 16320 = 5 units).
void requireSaneElement(const MusicElement& element) {
    using Kind = MusicElement::Kind;
    switch (element.kind) {
        case Kind::Note:
            require(inRange(element.frequency, 65, 7902));
            require(element.units >= 5);
            break;
        case Kind::Rest:
            require(element.frequency == 0);
            require(element.units >= 5);
            break;
        default: require(element.frequency == 0 && element.units == 0); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view music(reinterpret_cast<const char*>(data), size);
    PlayState state;
    std::size_t position = 0;
    for (;;) {
        const PlayState before = state;
        const std::size_t start = position;
        MusicElement element;
        try {
            element = morvane::readElement(music, position, state);
        } catch (const morvane::ProgramEnd& end) {
            require(end.way() == morvane::ProgramEnd::Way::Error && end.code() == 5);
            return 0;
        }
        requireSaneState(state);
        requireSaneElement(element);
        require(position <= music.size());
        if (element.kind == MusicElement::Kind::End) {
            require(music.substr(start).find_first_not_of(' ') == std::string_view::npos);
            return 0;
        }
        require(position > start);

        PlayState again = before;
        std::size_t retry = start;
        require(morvane::readElement(music, retry, again) == element);
        require(retry == position && again == state);
    }
}

/*
 * Parses one element of a music string: a command character, then whatever number, dots and
 * semicolon belong to it. readElement picks the reader for the command, and the Cursor it passes
 * on moves the caller's position directly. Settings are stored in the PlayState; notes and pauses
 * are worked out from that state, so elements have to be read in order. A fault ends in illegal,
 * which does not return and leaves the position wherever reading had got to.
 */
#include "sound/music_reader.hpp"

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "sound/note_length.hpp"
#include "sound/pitch_table.hpp"

namespace morvane {

namespace {

constexpr int kMaxDigits = 5;

[[noreturn]] void illegal() { raiseError(error::kIllegalFunctionCall); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Blanks vanish wherever they stand, and lower case counts as upper case, so everything below
// looks at the string through peek().
class Cursor {
public:
    Cursor(std::string_view music, std::size_t& position) : music_(music), position_(position) {}

    // The next character that is not a blank, upper-cased; 0 at the end (a 0 byte in the string
    // is told apart by atEnd()).
    char peek() {
        if (atEnd()) return 0;
        char c = music_[position_];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return c;
    }
    // Moves past blanks as it looks, so the position can advance even when nothing is taken.
    bool atEnd() {
        while (position_ < music_.size() && music_[position_] == ' ') ++position_;
        return position_ == music_.size();
    }
    // Call it only when atEnd is false; at the end it would move the position beyond the string.
    char take() {
        const char c = peek();
        ++position_;
        return c;
    }
    bool skip(char wanted) {
        if (atEnd() || peek() != wanted) return false;
        ++position_;
        return true;
    }
    // After a fifth digit only the end of the string may follow, blanks included.
    bool rawEnd() const { return position_ == music_.size(); }

private:
    std::string_view music_;
    std::size_t& position_;
};

// Gives 0 when no digit stands next, so callers that need one check first. Five digits limit the
// value to 99999.
long readDigits(Cursor& cursor) {
    long value = 0;
    for (int count = 1; isDigit(cursor.peek()); ++count) {
        value = value * 10 + (cursor.take() - '0');
        if (count == kMaxDigits) {
            if (!cursor.rawEnd()) illegal();
            break;
        }
    }
    return value;
}

struct CommandNumber {
    long value = 0;
    bool semicolonSkipped = false;
};

// The number of L, N, O, P or T.
CommandNumber readCommandNumber(Cursor& cursor) {
    // A missing number; and '=' would take a variable's value, which this program has none of.
    if (cursor.atEnd()) illegal();
    const char first = cursor.peek();
    if (isLetter(first) || first == '=') illegal();
    bool negative = false;
    if (first == '+' || first == '-') {
        negative = first == '-';
        cursor.take();
        // A sign has to be followed by a digit, unlike a bare command: "O;" reads as 0, while
        // "O+;" is a fault.
        if (!isDigit(cursor.peek())) illegal();
    }
    CommandNumber number;
    // Any other character leaves the number at 0.
    if (isDigit(cursor.peek())) number.value = readDigits(cursor);
    if (negative) number.value = -number.value;
    number.semicolonSkipped = cursor.skip(';');
    return number;
}

// Runs before the caller stores the value, so a fault leaves the setting as it was.
long inRange(long value, long low, long high) {
    if (value < low || value > high) illegal();
    return value;
}

int readDots(Cursor& cursor) {
    int dots = 0;
    while (cursor.skip('.')) ++dots;
    return dots;
}

// Counts from C as 1 to B as 12; the steps of two leave a number free for the sharp or flat
// between.
int semitoneOf(char letter) {
    switch (letter) {
        case 'C': return 1;
        case 'D': return 3;
        case 'E': return 5;
        case 'F': return 6;
        case 'G': return 8;
        case 'A': return 10;
        default: return 12;  // B
    }
}

MusicElement noteElement(const PlayState& state, int octave, int semitone, int length, int dots) {
    // Length 0 stands for the default length, which also keeps a zero out of the divisor in
    // noteUnits.
    const int units = noteUnits(state.tempo, length == 0 ? state.defaultLength : length, dots);
    return {MusicElement::Kind::Note, noteFrequency(octave, semitone), units};
}

MusicElement readLetterNote(Cursor& cursor, char letter, const PlayState& state) {
    int semitone = semitoneOf(letter);
    if (cursor.skip('#') || cursor.skip('+')) {
        // B sharp would give 13 and C flat 0, outside the 1 to 12 of an octave; E sharp and F flat
        // are refused as well.
        if (letter == 'B' || letter == 'E') illegal();
        ++semitone;
    } else if (cursor.skip('-')) {
        if (letter == 'C' || letter == 'F') illegal();
        --semitone;
    }
    int length = 0;
    if (isDigit(cursor.peek())) length = static_cast<int>(inRange(readDigits(cursor), 0, 64));
    const int dots = readDots(cursor);
    cursor.skip(';');
    return noteElement(state, state.octave, semitone, length, dots);
}

// N n; its own length, if any, follows a semicolon: N 37;8
MusicElement readNumberedNote(Cursor& cursor, const PlayState& state) {
    const CommandNumber number = readCommandNumber(cursor);
    const int n = static_cast<int>(inRange(number.value, 0, 84));
    int length = 0;
    bool semicolonSkipped = number.semicolonSkipped;
    if (semicolonSkipped && isDigit(cursor.peek())) {
        length = static_cast<int>(inRange(readDigits(cursor), 0, 64));
        semicolonSkipped = cursor.skip(';');
    }
    const int dots = readDots(cursor);
    // Avoids taking two semicolons in a row: in "N37;8;" the second one closes the length, while
    // in "N37;;" it is left for the next element, where it is a fault.
    if (dots > 0 || !semicolonSkipped) cursor.skip(';');
    if (n == 0) {
        const int units = noteUnits(state.tempo, length == 0 ? state.defaultLength : length, dots);
        return {MusicElement::Kind::Rest, 0, units};
    }
    // N 37 gives octave 36 / 12 = 3 and semitone 1, a C; N 84 gives octave 6 and semitone 12, a B.
    // The current octave plays no part.
    return noteElement(state, (n - 1) / 12, (n - 1) % 12 + 1, length, dots);
}

MusicElement readPause(Cursor& cursor, const PlayState& state) {
    const CommandNumber number = readCommandNumber(cursor);
    const int length = static_cast<int>(inRange(number.value, 0, 64));
    const int dots = readDots(cursor);
    if (dots > 0) cursor.skip(';');
    // Here 0 means no pause at all, not the default length as for notes; dots after it are read
    // and dropped.
    if (length == 0) return {MusicElement::Kind::Nothing, 0, 0};
    return {MusicElement::Kind::Rest, 0, noteUnits(state.tempo, length, dots)};
}

void readMode(Cursor& cursor, PlayState& state) {
    if (cursor.atEnd()) illegal();
    switch (cursor.peek()) {
        case 'F': state.foreground = true; break;
        case 'B': state.foreground = false; break;
        case 'N': state.articulation = Articulation::Normal; break;
        case 'L': state.articulation = Articulation::Legato; break;
        case 'S': state.articulation = Articulation::Staccato; break;
        default: illegal();
    }
    // Taken only once it is recognised, so a fault leaves the position at the unknown letter.
    cursor.take();
}

}  // namespace

MusicElement readElement(std::string_view music, std::size_t& position, PlayState& state) {
    Cursor cursor(music, position);
    // Trailing blanks have been passed by now, so the position equals the length of the string;
    // the default kind is End.
    if (cursor.atEnd()) return {};
    constexpr MusicElement setting{MusicElement::Kind::Setting, 0, 0};
    const char command = cursor.take();
    switch (command) {
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G': return readLetterNote(cursor, command, state);
        case 'N': return readNumberedNote(cursor, state);
        case 'P': return readPause(cursor, state);
        case 'O':
            state.octave = static_cast<int>(inRange(readCommandNumber(cursor).value, 0, 6));
            return setting;
        case 'L':
            state.defaultLength = static_cast<int>(inRange(readCommandNumber(cursor).value, 1, 64));
            return setting;
        case 'T':
            state.tempo = static_cast<int>(inRange(readCommandNumber(cursor).value, 32, 255));
            return setting;
        case '<':
            // At octave 0 the step down is ignored, as is the step up at 6, while O with a number
            // outside 0 to 6 is a fault.
            if (state.octave > 0) --state.octave;
            return setting;
        case '>':
            if (state.octave < 6) ++state.octave;
            return setting;
        case 'M': readMode(cursor, state); return setting;
        default:
            // Includes X, which would play a sub-string held in a variable.
            illegal();
    }
}

}  // namespace morvane

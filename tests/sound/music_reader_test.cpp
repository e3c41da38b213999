/*
 * Checks readElement, which takes one element at a time from a string of music. readAll calls it
 * until the end and gathers notes, rests and the final play state, and three parameterised suites
 * compare these with tables: one for what is queued, one for the settings left behind, one for
 * strings that must raise an error. The single tests at the end mostly call readElement directly,
 * because they look at the position or the state between two elements.
 */
#include "sound/music_reader.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "errors/program_end.hpp"

namespace morvane {
namespace {

using Kind = MusicElement::Kind;

// Settings leave no entry in queued; they show only in state.
struct ReadResult {
    std::vector<MusicElement> queued;  // notes and rests
    PlayState state;
};

// The state is taken by value, so the caller's copy stays as it was and the changed one comes back
// in the result. A ProgramEnd thrown by readElement passes straight through, and what was gathered
// until then is lost.
ReadResult readAll(std::string_view music, PlayState state = {}) {
    ReadResult result;
    std::size_t position = 0;
    for (;;) {
        // readElement advances position and changes state in place, so both must outlive the
        // loop's turns: in "o2 c" the second call finds octave 2 already set.
        const MusicElement element = readElement(music, position, state);
        if (element.kind == Kind::End) break;
        if (element.kind == Kind::Note || element.kind == Kind::Rest)
            result.queued.push_back(element);
    }
    result.state = state;
    return result;
}

// The expected units in the tables agree with 96000 / (tempo * length), fraction dropped: 96000 /
// (120 * 4) = 200, and at t255 l64 96000 / 16320 = 5.88 gives 5. Each dot adds half of what was
// added before it, so two dots on 200 make 200 + 100 + 50 = 350.
MusicElement note(std::uint16_t hertz, int units) { return {Kind::Note, hertz, units}; }
MusicElement rest(int units) { return {Kind::Rest, 0, units}; }

// GoogleTest finds the friend PrintTo through the argument's type and names a failing case by its
// music instead of dumping its bytes.
struct NotesCase {
    const char* music;
    std::vector<MusicElement> expected;
    friend void PrintTo(const NotesCase& c, std::ostream* out) { *out << '"' << c.music << '"'; }
};

// Numbered notes and lettered ones share one scale of twelve to an octave, starting at 1: c in
// octave 3 is 3 * 12 + 1 = n37, 523 hertz, and b in octave 6 is 6 * 12 + 12 = n84, 7902 hertz.
class ReaderNotes : public ::testing::TestWithParam<NotesCase> {};

// Start values: octave 4, tempo 120, length 4 (200 units a note).
TEST_P(ReaderNotes, QueuesTheseNotesAndRests) {
    EXPECT_EQ(readAll(GetParam().music).queued, GetParam().expected) << GetParam().music;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Elements, ReaderNotes,
    ::testing::Values(
        NotesCase{"", {}},
        NotesCase{"   ", {}},
        NotesCase{"c d e f g a b",
                  {note(1047, 200), note(1175, 200), note(1319, 200), note(1397, 200),
                   note(1568, 200), note(1760, 200), note(1976, 200)}},
        NotesCase{"c# c+ d- C#", {note(1109, 200), note(1109, 200), note(1109, 200),
                                  note(1109, 200)}},
        // Flats and sharps that name a semitone of the next letter.
        NotesCase{"a- g#", {note(1661, 200), note(1661, 200)}},
        NotesCase{"b- a#", {note(1865, 200), note(1865, 200)}},
        NotesCase{"d+ d#", {note(1245, 200), note(1245, 200)}},
        // Blanks between a letter and its sign and inside the length.
        NotesCase{" C  #  1 6", {note(1109, 50)}},
        NotesCase{"c8 c0 c", {note(1047, 100), note(1047, 200), note(1047, 200)}},
        NotesCase{"c. c.. c8.", {note(1047, 300), note(1047, 350), note(1047, 150)}},
        NotesCase{"c;d4;e.;f", {note(1047, 200), note(1175, 200), note(1319, 300),
                               note(1397, 200)}},
        NotesCase{"o0c o6b o3f", {note(65, 200), note(7902, 200), note(699, 200)}},
        NotesCase{"n1 n37 n84", {note(65, 200), note(523, 200), note(7902, 200)}},
        NotesCase{"n37;8 n37;8. n37.", {note(523, 100), note(523, 150), note(523, 300)}},
        NotesCase{"n0 n0;8", {rest(200), rest(100)}},
        NotesCase{"p4 p8. p0 p1", {rest(200), rest(150), rest(800)}},
        NotesCase{"l8c l64c l1c", {note(1047, 100), note(1047, 12), note(1047, 800)}},
        NotesCase{"t255 l64 c", {note(1047, 5)}},
        NotesCase{"T2 55 L 6 4 c", {note(1047, 5)}},
        NotesCase{"t32 l1 c..", {note(1047, 3000 + 1500 + 750)}},
        NotesCase{"t32 l1 c...", {note(1047, 3000 + 1500 + 750 + 375)}},
        // A number that is followed by something other than a digit or sign reads as 0.
        NotesCase{"o;c o<c", {note(65, 200), note(65, 200)}},
        NotesCase{"o+3c o3;c", {note(523, 200), note(523, 200)}},
        // Five digits are allowed at the very end.
        NotesCase{"c l00008", {note(1047, 200)}}));
// clang-format on

struct StateCase {
    const char* music;
    PlayState start;
    // The whole state is compared, so a case also proves that the settings its music does not
    // mention stay as they were.
    PlayState expected;
    friend void PrintTo(const StateCase& c, std::ostream* out) {
        *out << '"' << c.music << '"';
        // The start is printed only when it differs from the default, which keeps the names of the
        // other cases short.
        if (c.start != PlayState{})
            *out << " after o" << c.start.octave << " t" << c.start.tempo << " l"
                 << c.start.defaultLength;
    }
};

class ReaderSettings : public ::testing::TestWithParam<StateCase> {};

TEST_P(ReaderSettings, LeavesThisPlayState) {
    const ReadResult result = readAll(GetParam().music, GetParam().start);
    // A note or rest in a settings string would be a fault. This is what the "p0" case is for:
    // unlike "n0", which queues a rest of 200 units, it must queue nothing.
    EXPECT_TRUE(result.queued.empty());
    EXPECT_EQ(result.state, GetParam().expected) << GetParam().music;
}

// Spells out all five fields, so the table does not lean on the defaults it checks: "mb" expects
// them all with only foreground turned to false.
PlayState with(int octave, int tempo, int length, Articulation articulation, bool foreground) {
    return {octave, tempo, length, articulation, foreground};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Elements, ReaderSettings,
    ::testing::Values(
        StateCase{"o2", {}, with(2, 120, 4, Articulation::Normal, true)},
        StateCase{"<", {}, with(3, 120, 4, Articulation::Normal, true)},
        StateCase{">>", {}, with(6, 120, 4, Articulation::Normal, true)},
        StateCase{"o0 <", {}, with(0, 120, 4, Articulation::Normal, true)},
        StateCase{"o6 >", {}, with(6, 120, 4, Articulation::Normal, true)},
        StateCase{"t32", {}, with(4, 32, 4, Articulation::Normal, true)},
        StateCase{"T2 55", {}, with(4, 255, 4, Articulation::Normal, true)},
        StateCase{"l1 L64", {}, with(4, 120, 64, Articulation::Normal, true)},
        StateCase{"ml", {}, with(4, 120, 4, Articulation::Legato, true)},
        StateCase{"M S", {}, with(4, 120, 4, Articulation::Staccato, true)},
        StateCase{"ms mn", {}, with(4, 120, 4, Articulation::Normal, true)},
        StateCase{"mb", {}, with(4, 120, 4, Articulation::Normal, false)},
        StateCase{"mb mf", {}, with(4, 120, 4, Articulation::Normal, true)},
        StateCase{"p0", {}, with(4, 120, 4, Articulation::Normal, true)},
        // Settings carry over from the string before.
        StateCase{"<", with(4, 255, 64, Articulation::Normal, true),
                  with(3, 255, 64, Articulation::Normal, true)}));
// clang-format on

class ReaderFaults : public ::testing::TestWithParam<const char*> {};

// The exception is caught by hand because EXPECT_THROW would check only its type, and here the way
// and the code matter too. The fault may sit behind good elements, as in "c;;", where the note is
// read first; readAll goes on until it meets it.
TEST_P(ReaderFaults, RaiseIllegalFunctionCall) {
    try {
        readAll(GetParam());
        ADD_FAILURE() << "no error for \"" << GetParam() << '"';
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
        EXPECT_EQ(end.code(), 5) << GetParam();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, ReaderFaults,
    ::testing::Values(
        // Signs that name no semitone.
        "b#", "B+", "c-", "e#", "e+", "f-",
        // Out of range.
        "o7", "o-1", "t31", "t256", "l0", "l65", "n85", "p65", "p-1", "c65", "n37;65",
        // A missing number: at the end, or before a letter.
        "l", "o", "t", "n", "p", "lc", "t c", "c o",
        // A sign with no digits after it.
        "t+", "t-;",
        // A fifth digit followed by more, even a blank.
        "l00004c", "l00004 ", "c00004;",
        // M and what may follow it.
        "m", "mx", "m1", "m;", "mm",
        // Characters that begin no element; X and = would need the program's variables.
        "x", "xa;", "t=a;", "o=", "h", "1", ";", "c;;", "<;", "#", "c##", "."));
// clang-format on

TEST(ReaderFault, ZeroByteIsACharacterNotTheEnd) {
    // The lengths are given because a string_view made from a plain literal stops at the first
    // zero byte: "c\0d" would shrink to "c" and read without an error.
    for (std::string_view music : {std::string_view("c\0d", 3), std::string_view("t\0", 2),
                                   std::string_view("m\0", 2), std::string_view("\0", 1)}) {
        // The size tells the cases apart in a message, since a zero byte would not show; the two
        // strings of size 2 share theirs.
        EXPECT_THROW(readAll(music), ProgramEnd) << music.size();
    }
}

// A fault further on must not spoil the elements before it. The calls have to run in this order,
// as each starts where the one before stopped.
TEST(ReaderFault, ComesAtTheElementWhereItIsMet) {
    PlayState state;
    std::size_t position = 0;
    const std::string music = "o2 c o9";
    EXPECT_EQ(readElement(music, position, state).kind, Kind::Setting);
    // The octave set by the first call is already in force: c is 262 hertz here, against 1047 in
    // the default octave 4.
    EXPECT_EQ(readElement(music, position, state), note(262, 200));
    EXPECT_THROW(readElement(music, position, state), ProgramEnd);
    // The refused 9 must not reach the state, so octave 2 from the first element still stands.
    EXPECT_EQ(state.octave, 2);
}

// Reading from the same position twice must give equal elements and stop at the same place. Both
// reads share one state, so this also requires that a note leaves nothing behind in it that would
// alter the second read.
TEST(ReaderRetry, ReadingAnElementAgainGivesTheSameNote) {
    PlayState state;
    // The first element has a number, a length and two dots, 100 + 50 + 25 = 175 units, so a dot
    // counted twice would show. The c behind it gives the read something to stop before.
    const std::string music = "n37;8.. c";
    std::size_t position = 0;
    const MusicElement first = readElement(music, position, state);
    std::size_t again = 0;
    EXPECT_EQ(readElement(music, again, state), first);
    EXPECT_EQ(again, position);
}

}  // namespace
}  // namespace morvane

/*
 * Checks the integer arithmetic that turns a tempo, length and dots into a note's sound and
 * silence, a pitch into whole hertz, and a tick count into samples and nanoseconds. A length
 * passes through three steps, each rounding down: noteUnits, then articulate to split the units,
 * then unitsToTicks on each part at three ticks to two units. The expected numbers therefore
 * depend on the order of those steps. No test shares state with another.
 */
#include "sound/note_length.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sound/pitch_table.hpp"
#include "sound/tick_timing.hpp"

namespace morvane {
namespace {

struct LengthCase {
    int tempo, length, dots;
    Articulation articulation;
    int units;
    int soundTicks, silenceUnits, silenceTicks;
    // gtest finds this by argument-dependent lookup and prints a failing case as, say, "t120 l4.
    // normal".
    friend void PrintTo(const LengthCase& c, std::ostream* out) {
        // Indexed by the enumerator's value, so the order must match Articulation.
        static constexpr const char* kNames[] = {"normal", "legato", "staccato"};
        *out << 't' << c.tempo << " l" << c.length
             << std::string(static_cast<std::size_t>(c.dots), '.') << ' '
             << kNames[static_cast<int>(c.articulation)];
    }
};

class NoteLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(NoteLength, GivesTheseUnitsAndTicks) {
    const LengthCase& c = GetParam();
    const int units = noteUnits(c.tempo, c.length, c.dots);
    EXPECT_EQ(units, c.units);
    const NoteParts parts = articulate(units, c.articulation);
    EXPECT_EQ(unitsToTicks(parts.sound), c.soundTicks);
    EXPECT_EQ(parts.silence, c.silenceUnits);
    // unitsToTicks(0) gives 1, not 0, so a note without a gap must skip this check.
    if (c.silenceUnits > 0) {
        EXPECT_EQ(unitsToTicks(parts.silence), c.silenceTicks);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, NoteLength,
    ::testing::Values(
        // The program's tunes: 6 ticks of tone, no gap.
        LengthCase{255, 64, 0, Articulation::Normal, 5, 6, 0, 0},
        // Start values: 175 units of tone, 25 of silence.
        LengthCase{120, 4, 0, Articulation::Normal, 200, 262, 25, 37},
        LengthCase{120, 4, 1, Articulation::Normal, 300, 393, 37, 55},
        LengthCase{120, 4, 2, Articulation::Normal, 350, 459, 43, 64},
        LengthCase{120, 4, 0, Articulation::Staccato, 200, 225, 50, 75},
        LengthCase{120, 4, 0, Articulation::Legato, 200, 300, 0, 0},
        // The parts are rounded down each: together one unit short of the note.
        LengthCase{255, 64, 0, Articulation::Staccato, 5, 4, 1, 1},
        LengthCase{120, 3, 0, Articulation::Normal, 266, 348, 33, 49},
        LengthCase{32, 1, 3, Articulation::Legato, 5625, 8437, 0, 0}));
// clang-format on

TEST(NoteLength, SoundPartIsNeverShorterThanOneUnit) {
    // Seven eighths of one unit rounds down to 0 and is raised to 1.
    EXPECT_EQ(articulate(1, Articulation::Normal), (NoteParts{1, 0}));
    EXPECT_EQ(articulate(1, Articulation::Staccato), (NoteParts{1, 0}));
    EXPECT_EQ(articulate(0, Articulation::Legato), (NoteParts{1, 0}));
}

TEST(NoteLength, TicksAreHeldBetweenOneAnd65535) {
    EXPECT_EQ(unitsToTicks(0), 1);
    EXPECT_EQ(unitsToTicks(1), 1);
    EXPECT_EQ(unitsToTicks(2), 3);
    // 43690 * 3 / 2 is exactly 65535, the last count that fits; 60000 would give 90000 and is cut.
    EXPECT_EQ(unitsToTicks(43690), 65535);
    EXPECT_EQ(unitsToTicks(60000), 65535);
}

struct PitchCase {
    int octave, semitone;
    std::uint16_t hertz;
    friend void PrintTo(const PitchCase& c, std::ostream* out) {
        *out << "octave " << c.octave << " semitone " << c.semitone;
    }
};

class Pitch : public ::testing::TestWithParam<PitchCase> {};

// Each octave must come from the top one in a single rounding: 4186 / 4 = 1046.5 gives 1047, and
// 4186 / 8 = 523.25 gives 523. Halving the rounded 1047 would give 524.
TEST_P(Pitch, RoundsHalvesUp) {
    EXPECT_EQ(noteFrequency(GetParam().octave, GetParam().semitone), GetParam().hertz);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Pitch,
    ::testing::Values(PitchCase{6, 1, 4186}, PitchCase{6, 12, 7902}, PitchCase{4, 1, 1047},
                      PitchCase{4, 6, 1397}, PitchCase{4, 12, 1976}, PitchCase{3, 1, 523},
                      PitchCase{3, 6, 699}, PitchCase{3, 9, 831}, PitchCase{3, 11, 932},
                      PitchCase{0, 1, 65}, PitchCase{0, 12, 123}, PitchCase{5, 10, 3520}));
// clang-format on

TEST(TickTiming, TicksFallOnTheExactGridWithoutDrift) {
    EXPECT_EQ(tickSample(0), 0);
    EXPECT_EQ(tickSample(1), 82);     // 82.39 samples a tick
    EXPECT_EQ(tickSample(6), 494);    // one note of the tunes
    // Multiplying before dividing keeps the fraction: 84 ticks of 82 whole samples would reach
    // only 6888.
    EXPECT_EQ(tickSample(84), 6920);  // a whole tune
    EXPECT_EQ(tickNanoseconds(1), 1716418);
    EXPECT_EQ(tickNanoseconds(84), 144179178);
    // After an hour of ticks the grid is still exact to the nanosecond.
    const std::int64_t hour = 2097152;  // ticks in about 3600 s
    // The first factor must be 64 bits wide, since 2097152 * 2048 is already 2^32; the full
    // product, about 4.3e18, still fits.
    EXPECT_EQ(tickNanoseconds(hour), std::int64_t{2097152} * 2048 * 1'000'000'000 / 1193182);
    EXPECT_EQ(tickSample(hour), std::int64_t{2097152} * 98304000 / 1193182);
}

}  // namespace
}  // namespace morvane

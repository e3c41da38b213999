#include "sound/tone_player.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "errors/program_end.hpp"
#include "sound/pitch_table.hpp"
#include "sound/program_tunes.hpp"
#include "support/manual_sound.hpp"

namespace morvane {
namespace {

using testing::ManualSound;

// What sounded: each tone and for how many ticks, up to the silence the stopping tick sets.
struct Sounded {
    std::uint16_t hertz;
    long ticks;
    friend bool operator==(const Sounded&, const Sounded&) = default;
    friend void PrintTo(const Sounded& s, std::ostream* out) {
        *out << s.hertz << " Hz for " << s.ticks;
    }
};

std::vector<Sounded> sounded(const ManualSound& sound) {
    const auto tones = sound.log.tones();
    std::vector<Sounded> result;
    for (std::size_t i = 0; i + 1 < tones.size(); ++i)
        result.push_back({tones[i].hertz, tones[i + 1].tick - tones[i].tick});
    return result;
}

// Far more ticks than any tune here takes: a sequencer still running after them never stops.
constexpr long kStepLimit = 100'000;

// Spins until the condition holds, for a generous while at most: a player that never gets there
// fails the test instead of hanging it.
template <typename Condition>
bool spinUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A thread still playing cannot be left behind by a failing assertion: say why and stop here.
[[noreturn]] void giveUp(const char* why) {
    ADD_FAILURE() << why;
    std::abort();
}

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture() {
        auto output = std::make_unique<ManualSound>();
        sound = output.get();
        player = std::make_unique<TonePlayer>(std::move(output));
    }

    // Plays on a thread of its own while this one steps the tick until the sequencer stops.
    void playWhileStepping(std::string_view music) {
        sound->tick.begin();
        std::thread playing([&] {
            player->play(music);
            sound->tick.finish();
        });
        for (long steps = 0; sound->tick.waitUntilRunning(); ++steps) {
            if (steps == kStepLimit) giveUp("the sequencer never stopped");
            sound->tick.step();
        }
        playing.join();
    }
    void stepToTheEnd() {
        for (long steps = 0; sound->tick.step(); ++steps)
            ASSERT_LT(steps, kStepLimit) << "the sequencer never stopped";
    }

    ManualSound* sound = nullptr;
    std::unique_ptr<TonePlayer> player;
};

TEST_F(PlayerFixture, NoteAtStartValuesSoundsThenFallsSilentForItsGap) {
    player->play("mb c");
    stepToTheEnd();
    EXPECT_EQ(sounded(*sound), (std::vector<Sounded>{{1047, 262}, {0, 37}}));
    EXPECT_FALSE(player->sequencerRunning());
}

TEST_F(PlayerFixture, ArticulationAndRestsBecomeTheseRecords) {
    player->play("mb l64 t255 c ms d ml e p64 n0");
    stepToTheEnd();
    EXPECT_EQ(sounded(*sound),
              (std::vector<Sounded>{{1047, 6}, {1175, 4}, {0, 1}, {1319, 7}, {0, 7}, {0, 7}}));
}

TEST_F(PlayerFixture, PauseZeroQueuesNothing) {
    player->play("mb p0 p0.");
    EXPECT_EQ(player->queued(), 0U);
    EXPECT_FALSE(player->sequencerRunning());
}

TEST_F(PlayerFixture, SequencerWaitsForTheWholeStringThenTakesTheFirstRecordAtItsFirstTick) {
    player->play("mb c d e");
    EXPECT_EQ(sound->tick.starts(), 1);
    EXPECT_EQ(player->queued(), 6U);
    EXPECT_EQ(player->notesWaiting(), 3);
    EXPECT_EQ(player->ticksLeft(), 0);
    ASSERT_TRUE(sound->tick.step());
    EXPECT_EQ(player->notesWaiting(), 2);
    EXPECT_EQ(player->ticksLeft(), 262);
    EXPECT_EQ(sound->log.tones().back().hertz, 1047);
}

// 1 rest and 40 staccato notes of a sound and a gap each: 81 records, more than the queue holds,
// with the queue filling between a note's two parts. The tick is stepped only while play waits
// for room or has queued everything, as a real tick would find it.
TEST_F(PlayerFixture, StringLongerThanTheQueuePlaysEveryRecordOnceInOrder) {
    std::string music = "mb ms l64 t255 p64";
    std::vector<Sounded> expected{{0, 7}};
    for (int n = 1; n <= 40; ++n) {
        music += " n" + std::to_string(n);
        expected.push_back({noteFrequency((n - 1) / 12, (n - 1) % 12 + 1), 4});
        expected.push_back({0, 1});
    }
    std::atomic<bool> queuedAll{false};
    std::thread playing([&] {
        player->play(music);
        queuedAll = true;
    });
    long steps = 0;
    for (;;) {
        if (!spinUntil([&] { return queuedAll || player->queued() >= NoteQueue::kCapacity; }) ||
            steps > kStepLimit)
            giveUp("the queue never filled and play never returned");
        if (sound->tick.step())
            ++steps;
        else if (queuedAll)
            break;  // the tick that found the queue empty
    }
    playing.join();
    EXPECT_EQ(sounded(*sound), expected);
    EXPECT_EQ(steps, 7 + 40 * 5);
    EXPECT_EQ(sound->tick.starts(), 1);
}

TEST_F(PlayerFixture, FirstTuneSounds84TicksAndPlayReturnsDuringTheLastTickOfThe13thNote) {
    std::atomic<bool> returned{false};
    std::atomic<long> ticksAtReturn{-1};
    std::thread playing([&] {
        player->play(kFirstTune);
        ticksAtReturn = sound->tick.stepped();
        returned = true;
    });
    ASSERT_TRUE(sound->tick.waitUntilRunning());
    // The first step starts note 1; play may return only once the busy test fails, 77 ticks on.
    long steps = 0;
    while (player->busy() || steps == 0) {
        EXPECT_FALSE(returned) << "play returned after tick " << steps;
        if (steps > kStepLimit || !sound->tick.step())
            giveUp("the sequencer stopped too soon or never");
        ++steps;
    }
    playing.join();
    EXPECT_EQ(ticksAtReturn, 78);
    EXPECT_EQ(player->notesWaiting(), 1);
    EXPECT_EQ(player->ticksLeft(), 1);
    stepToTheEnd();

    std::vector<Sounded> expected;
    for (std::uint16_t hertz :
         {1047, 1109, 1175, 1245, 1319, 1397, 1480, 1568, 1661, 1760, 1661, 1865, 1865, 1976})
        expected.push_back({hertz, 6});
    EXPECT_EQ(sounded(*sound), expected);
    EXPECT_EQ(sound->log.tones().back(), (testing::LoggedTone{84, 0}));
}

TEST_F(PlayerFixture, SecondTunePlaysInOctaveThreeAfterTheFirst) {
    playWhileStepping(kFirstTune);
    EXPECT_EQ(player->state(), (PlayState{4, 255, 64, Articulation::Normal, true}));
    const std::size_t firstTones = sound->log.tones().size();
    playWhileStepping(kSecondTune);
    EXPECT_EQ(player->state().octave, 3);
    const auto all = sounded(*sound);
    std::vector<std::uint16_t> heard;
    for (std::size_t i = firstTones; i < all.size(); ++i) heard.push_back(all[i].hertz);
    EXPECT_EQ(heard, (std::vector<std::uint16_t>{523, 554, 587, 622, 659, 699, 740, 784, 831, 880,
                                                 831, 932, 932, 988}));
}

// The second tune, played while the first one's last note still sounds, joins the running
// sequencer: all 28 notes follow one another with no pause and no second start.
TEST_F(PlayerFixture, TunePlayedWhileTheLastNoteSoundsFollowsWithoutAGap) {
    std::thread playing([&] {
        player->play(kFirstTune);
        player->play(kSecondTune);
        sound->tick.finish();
    });
    while (sound->tick.waitUntilRunning()) {
        // After tick 78 the first play returns; hold the tick until the second tune is queued
        // in full (its 14 notes and the first tune's last one), as fast reading would have it.
        if (sound->tick.stepped() == 78 && !spinUntil([&] { return player->notesWaiting() >= 15; }))
            giveUp("the second tune was never queued");
        if (sound->tick.stepped() > kStepLimit) giveUp("the sequencer never stopped");
        if (!sound->tick.step()) break;
    }
    playing.join();
    stepToTheEnd();
    const auto all = sounded(*sound);
    ASSERT_EQ(all.size(), 28U);
    for (const Sounded& note : all) EXPECT_EQ(note.ticks, 6);
    EXPECT_EQ(all[13].hertz, 1976);
    EXPECT_EQ(all[14].hertz, 523);
    EXPECT_EQ(sound->tick.starts(), 1);
}

struct WaitCase {
    const char* queuedBefore;  // leaves two notes queued
    bool beforeFails;
    const char* nothingToQueue;
    friend void PrintTo(const WaitCase& c, std::ostream* out) {
        *out << '"' << c.queuedBefore << "\" then \"" << c.nothingToQueue << '"';
    }
};

class ForegroundWait : public PlayerFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ForegroundWait, StringThatQueuesNothingStillWaitsForTheTuneBefore) {
    const WaitCase& c = GetParam();
    if (c.beforeFails)
        EXPECT_THROW(player->play(c.queuedBefore), ProgramEnd);
    else
        player->play(c.queuedBefore);
    std::atomic<bool> returned{false};
    std::atomic<long> ticksAtReturn{-1};
    std::thread waiting([&] {
        player->play(c.nothingToQueue);
        ticksAtReturn = sound->tick.stepped();
        returned = true;
    });
    ASSERT_TRUE(sound->tick.waitUntilRunning());
    long steps = 0;
    while (player->busy() || steps == 0) {
        EXPECT_FALSE(returned);
        if (steps > kStepLimit || !sound->tick.step())
            giveUp("the sequencer stopped too soon or never");
        ++steps;
    }
    waiting.join();
    // Two notes of 262 + 37 ticks. The wait ends in the last tick of the first note's tone: one
    // note waits and the record sounding has one tick left; gaps are not counted.
    EXPECT_EQ(ticksAtReturn, 262);
    EXPECT_EQ(player->notesWaiting(), 1);
    EXPECT_TRUE(player->sequencerRunning());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Modes, ForegroundWait,
                         ::testing::Values(WaitCase{"mb c c", false, "mf"},
                                           WaitCase{"mb c c", false, " m f "},
                                           WaitCase{"mb c c mf x", true, ""}));
// clang-format on

TEST_F(PlayerFixture, BackgroundPlayReturnsAtOnce) {
    player->play("mb c d e f g");
    EXPECT_TRUE(player->sequencerRunning());
    EXPECT_EQ(sound->tick.stepped(), 0);
}

TEST_F(PlayerFixture, FaultKeepsWhatWasQueuedUnstartedUntilShutdown) {
    try {
        player->play("mb c d x e");
        FAIL() << "no error";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.code(), 5);
    }
    EXPECT_EQ(player->queued(), 4U);
    EXPECT_EQ(player->notesWaiting(), 2);
    EXPECT_FALSE(player->sequencerRunning());
    player->shutdown();
    EXPECT_EQ(player->queued(), 0U);
    EXPECT_EQ(player->notesWaiting(), 0);
}

TEST_F(PlayerFixture, ShutdownCutsOffTheTuneAndSilences) {
    player->play("mb c d e");
    for (int i = 0; i < 10; ++i) sound->tick.step();
    player->shutdown();
    EXPECT_FALSE(player->sequencerRunning());
    EXPECT_EQ(player->queued(), 0U);
    EXPECT_EQ(player->ticksLeft(), 0);
    EXPECT_EQ(sound->log.tones().back().hertz, 0);
    EXPECT_FALSE(sound->tick.step());
}

TEST_F(PlayerFixture, ResetRestoresTheStartValues) {
    player->play("o2 t200 l8 ms mb c");
    player->reset();
    EXPECT_EQ(player->state(), PlayState{});
    EXPECT_EQ(player->queued(), 0U);
    EXPECT_FALSE(player->sequencerRunning());
    player->play("mb c");
    stepToTheEnd();
    EXPECT_EQ(sounded(*sound).back(), (Sounded{0, 37}));
}

TEST_F(PlayerFixture, WaitUntilStoppedReturnsOnceTheLastRecordHasEnded) {
    player->play("mb l64 t255 c d");
    std::atomic<bool> stopped{false};
    std::thread waiting([&] {
        player->waitUntilStopped();
        stopped = true;
    });
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(stopped);
        ASSERT_TRUE(sound->tick.step());
    }
    EXPECT_FALSE(sound->tick.step());
    waiting.join();
    EXPECT_FALSE(player->sequencerRunning());
}

}  // namespace
}  // namespace morvane

// The real outputs in real time. Only lower bounds on time: a tune cannot end early.

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <set>
#include <string>

#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "sound/alsa_sound.hpp"
#include "sound/program_tunes.hpp"
#include "sound/sound_choice.hpp"
#include "sound/tick_timing.hpp"
#include "sound/timer_tick.hpp"

namespace morvane {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds ticks(std::int64_t count) {
    return std::chrono::nanoseconds(tickNanoseconds(count));
}

struct ChoiceCase {
    const char* choice;
    const char* output;
    friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << '"' << c.choice << '"'; }
};

class SoundChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SoundChoice, OpensThisOutput) {
    ::testing::internal::CaptureStderr();
    const auto output = openSoundOutput(GetParam().choice);
    // ALSA's complaints about a missing device must not reach the screen.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(output->name(), GetParam().output) << GetParam().choice;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Outputs, SoundChoice,
    ::testing::Values(ChoiceCase{"off", "off"}, ChoiceCase{"alsa:null", "alsa"},
                      ChoiceCase{"alsa:no-such-device", "off"}, ChoiceCase{"alsa:", "off"},
                      ChoiceCase{"wav:", "off"}, ChoiceCase{"loud", "off"},
                      ChoiceCase{"OFF", "off"}));
// clang-format on

// Whatever this machine has (a PC speaker, a sound card, neither), each of these choices ends
// on an output it allows, and the first tune takes its full time on it.
TEST(SoundChoice, AutoAndPcspkrFallBackToSomethingThatKeepsTime) {
    struct FallBack {
        const char* choice;
        std::set<std::string> outputs;
    };
    const auto alsaLead =
        std::chrono::microseconds(AlsaSound::kLeadSamples * 1'000'000 / kSampleRate);
    for (const FallBack& c :
         {FallBack{"", {"pcspkr", "alsa", "off"}}, FallBack{"auto", {"pcspkr", "alsa", "off"}},
          FallBack{"pcspkr", {"pcspkr", "off"}}, FallBack{"alsa", {"alsa", "off"}}}) {
        SCOPED_TRACE(::testing::Message() << '"' << c.choice << '"');
        TonePlayer player(openSoundOutput(c.choice));
        const std::string name(player.outputName());
        EXPECT_TRUE(c.outputs.contains(name)) << name;
        const auto begun = Clock::now() - (name == "alsa" ? alsaLead : std::chrono::microseconds{});
        player.play(kFirstTune);
        const auto returned = Clock::now();
        player.waitUntilStopped();
        EXPECT_GE(returned - begun, ticks(77));
        EXPECT_GE(Clock::now() - begun, ticks(84));
    }
}

TEST(SoundChoice, PlayerReadsTheEnvironment) {
    ASSERT_EQ(setenv(kSoundVariable, "off", 1), 0);
    EXPECT_EQ(makeTonePlayer()->outputName(), "off");
    ASSERT_EQ(setenv(kSoundVariable, "alsa:null", 1), 0);
    EXPECT_EQ(makeTonePlayer()->outputName(), "alsa");
    unsetenv(kSoundVariable);
}

struct RealTimeCase {
    const char* choice;
    const char* output;
    std::chrono::nanoseconds lead;  // how far the ticks may run ahead of the clock
    friend void PrintTo(const RealTimeCase& c, std::ostream* out) {
        *out << '"' << c.choice << '"';
    }
};

class RealTimeOutput : public ::testing::TestWithParam<RealTimeCase> {};

// play returns 77 ticks after the first note began, the tune ends 84 ticks after it.
TEST_P(RealTimeOutput, FirstTuneTakesItsTime) {
    TonePlayer player(openSoundOutput(GetParam().choice));
    ASSERT_EQ(player.outputName(), GetParam().output);
    const auto begun = Clock::now() - GetParam().lead;
    player.play(kFirstTune);
    const auto returned = Clock::now();
    player.waitUntilStopped();
    const auto stopped = Clock::now();
    EXPECT_GE(returned - begun, ticks(77));
    EXPECT_GE(stopped - begun, ticks(84));
    EXPECT_EQ(player.notesWaiting(), 0);
    EXPECT_EQ(player.ticksLeft(), 0);
    // The second tune follows on the same output.
    player.play(kSecondTune);
    player.waitUntilStopped();
    EXPECT_EQ(player.state().octave, 3);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Outputs, RealTimeOutput,
    ::testing::Values(RealTimeCase{"off", "off", {}},
                      RealTimeCase{"alsa:null", "alsa",
                                   std::chrono::microseconds(AlsaSound::kLeadSamples * 1'000'000 /
                                                             kSampleRate)}));
// clang-format on

TEST(RealTimeOutput, ShutdownCutsOffALongTune) {
    for (const char* choice : {"off", "alsa:null"}) {
        TonePlayer player(openSoundOutput(choice));
        player.play("mb t32 l1 c c c");
        EXPECT_TRUE(player.sequencerRunning());
        player.shutdown();
        EXPECT_FALSE(player.sequencerRunning()) << choice;
        EXPECT_EQ(player.queued(), 0U);
        // A new tune after the cut plays normally.
        player.play("l64 t255 c d");
        player.waitUntilStopped();
    }
}

// A tick that notes whether its thread may take a terminating signal, then stops.
class MaskProbe : public TickTarget {
public:
    bool tick() override {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        blocked.set_value(sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1);
        return false;
    }
    std::promise<bool> blocked;
};

TEST(TimerTick, ItsThreadLeavesTerminatingSignalsToTheProgram) {
    TimerTick timer;
    MaskProbe probe;
    auto blocked = probe.blocked.get_future();
    timer.start(probe);
    EXPECT_TRUE(blocked.get());
    timer.stop();
}

// Counts its ticks and the time each one came, and stops after a given number.
class CountingTarget : public TickTarget {
public:
    explicit CountingTarget(int wanted) : wanted_(wanted) {}
    bool tick() override {
        times.push_back(Clock::now());
        const bool more = static_cast<int>(times.size()) < wanted_;
        if (!more) done.set_value();
        return more;
    }
    std::vector<Clock::time_point> times;
    std::promise<void> done;

private:
    int wanted_;
};

TEST(TimerTick, TickKComesNoEarlierThanKTicksAfterTheFirst) {
    TimerTick timer;
    CountingTarget target(200);
    auto done = target.done.get_future();
    // The run's clock starts after this, when the thread takes the start.
    const auto started = Clock::now();
    timer.start(target);
    done.wait();
    timer.stop();
    ASSERT_EQ(target.times.size(), 200U);
    for (std::size_t k = 1; k < target.times.size(); ++k)
        EXPECT_GE(target.times[k] - started, ticks(static_cast<std::int64_t>(k))) << "tick " << k;
}

TEST(ForegroundWaitDeathTest, NoticesATerminatingSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installTerminationHandlers();
            TonePlayer player(openSoundOutput("off"));
            // Two notes: with one, the busy test would be false before the first tick.
            player.play("mb t32 l1 c c");
            std::raise(SIGTERM);
            try {
                player.play("mf");
            } catch (const ProgramEnd& end) {
                std::_Exit(end.way() == ProgramEnd::Way::Signal && end.code() == SIGTERM ? 3 : 4);
            }
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace morvane

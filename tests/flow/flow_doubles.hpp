#pragma once
// Doubles for driving the main sequence: a tone player that only records which tune was asked for
// (and what the screen showed then), and a wrapper around prompted input that records every
// question with the cursor and colours it was asked in. Both write into one log, so a test sees
// the order of tunes, questions and key polls.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/program_end.hpp"
#include "input/answers.hpp"
#include "screen/text_screen.hpp"
#include "sound/program_tunes.hpp"
#include "sound/tunes.hpp"

namespace morvane::testing {

using FlowLog = std::vector<std::string>;

class RecordingTunes : public Tunes {
public:
    RecordingTunes(FlowLog& log, const TextScreen& screen) : log_(log), screen_(screen) {}

    void play(std::string_view musicString) override {
        const std::string name = musicString == kFirstTune    ? "first tune"
                                 : musicString == kSecondTune ? "second tune"
                                                              : "unknown tune";
        log_.push_back(name);
        screens.push_back(screen_);
        if (failWith && name == failOn) raiseError(*failWith);
    }
    bool sequencerRunning() const override { return false; }
    void waitUntilStopped() override {}

    std::vector<TextScreen> screens;  // what the screen showed as each tune began
    std::string failOn;
    std::optional<std::uint16_t> failWith;

private:
    FlowLog& log_;
    const TextScreen& screen_;
};

class RecordingAnswers : public Answers {
public:
    RecordingAnswers(Answers& inner, const TextScreen& screen, FlowLog& log)
        : inner_(inner), screen_(screen), log_(log) {}

    std::string readAnswer(std::string_view prompt, bool questionMark) override {
        log_.push_back("ask " + std::string(prompt) + (questionMark ? "?" : "") + " at " +
                       std::to_string(screen_.cursorRow()) + "," +
                       std::to_string(screen_.cursorColumn()) + " in " +
                       std::to_string(screen_.foreground()) + " on " +
                       std::to_string(screen_.background()));
        std::string answer = inner_.readAnswer(prompt, questionMark);
        if (afterAnswer) afterAnswer();
        return answer;
    }
    std::string pollKey() override {
        std::string key = inner_.pollKey();
        log_.push_back(key.empty() ? "poll none" : "poll " + std::to_string(key[0]));
        return key;
    }

    // Runs as each answer has been read, before the main sequence sees it.
    std::function<void()> afterAnswer;

private:
    Answers& inner_;
    const TextScreen& screen_;
    FlowLog& log_;
};

}  // namespace morvane::testing

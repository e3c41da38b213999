// The test sheet's dialogue against a print service and a person that do what they are told:
// each pass sent in the destination's format and waited for before the next step, the answers
// making the profile, and every way out (q, Ctrl-C, a lost job, a refusing queue) ending with no
// profile.

#include "cli/test_sheet_dialogue.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/sheet_answers.hpp"
#include "errors/termination.hpp"
#include "print/test_sheet.hpp"

namespace morvane {
namespace {

using Events = std::vector<std::string>;

// Drives learnFromTestSheet without a printer, a terminal or real waiting: SheetService stands for
// the queue, SheetPerson for the one at the keyboard, ManualClock for time. The service, the
// person and the callback for spoken lines append to one shared list of events, so the order of
// steps can be checked across them. A test scripts the job states and the answers first, calls
// learn(), and then reads the profile, the status, the submitted bytes, the spoken text and the
// events. Job numbers start at 30, so pass 1 is job 30 and pass 2 is job 31 throughout.
class SheetService final : public PrintService {
public:
    explicit SheetService(Events& events) : events_(events) {}

    void connect() override { events_.push_back("connect"); }
    std::string chooseDestination(const std::optional<std::string>& named) override {
        return named.value_or("office");
    }
    DestinationState destinationState() override { return printer; }
    DestinationTraits destinationTraits() override { return traits; }
    JobTicket ticketFor(std::string_view type) override { return {std::string(type), {}}; }
    int submit(const std::string& title, std::string_view type, int fd,
               const std::function<bool()>&) override {
        std::string bytes;
        char chunk[4096];
        // pread takes its own offset and leaves the descriptor's position alone, so the whole file
        // is read wherever the caller left off. A read error ends the loop like the end of the
        // file and would show as missing bytes in a comparison.
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
            if (got <= 0) break;
            bytes.append(chunk, static_cast<std::size_t>(got));
            at += got;
        }
        const int job = nextJob_++;
        // The bytes are kept, not the descriptor, which belongs to the caller and may be closed
        // once this returns.
        submitted.push_back({title, std::string(type), bytes});
        events_.push_back("submit " + std::to_string(job));
        return job;
    }
    int submitHeld(const std::string& title, std::string_view type, int fd,
                   const std::function<bool()>& interrupted) override {
        return submit(title, type, fd, interrupted);
    }
    void release(int) override {}
    void setJobOptions(const std::vector<std::string>&) override {}
    // Hands out the job's scripted states in turn and keeps repeating the last one, so a wait that
    // looks again still finds an end. With Pending, Processing, Completed the fourth look gives
    // Completed again. A job without a script is Completed at the first look.
    JobStatus jobStatus(int job) override {
        std::deque<JobStatus>& script = states[job];
        // A copy, because the pop below destroys the front element.
        const JobStatus status =
            script.empty() ? JobStatus{JobState::Completed, ""} : script.front();
        if (script.size() > 1) script.pop_front();
        events_.push_back("status " + std::to_string(job));
        return status;
    }
    void cancel(int job) override { events_.push_back("cancel " + std::to_string(job)); }

    // As new, for the next case of a table.
    void reset() {
        // The events, the traits and the printer's state stay as they are; a test that loops
        // clears the events itself. Numbering from 30 again keeps the job numbers in the expected
        // messages the same for every case.
        submitted.clear();
        states.clear();
        nextJob_ = 30;
    }

    struct Submitted {
        std::string title;
        std::string type;
        std::string bytes;
    };
    std::vector<Submitted> submitted;
    std::map<int, std::deque<JobStatus>> states;
    DestinationState printer;
    DestinationTraits traits;

private:
    Events& events_;
    int nextJob_ = 30;
};

// Answers the questions in turn: the Enter between the passes, then the choices.
class SheetPerson final : public SetupPrompt {
public:
    explicit SheetPerson(Events& events) : events_(events) {}
    Answer askToGoOn(std::string_view) override {
        // ADD_FAILURE records the failure but does not leave the function, so an answer is still
        // needed.
        ADD_FAILURE() << "the question between the halves of --print";
        return Answer::Stop;
    }
    Answer askForPassTwo(std::string_view question) override {
        events_.push_back("ask to go on");
        questions.emplace_back(question);
        return goOn;
    }
    // Leaves no event but is kept among the questions, so an unexpected call upsets the tests that
    // count them.
    Reply askYesOrNo(std::string_view question) override {
        questions.emplace_back(question);
        return Reply::No;
    }
    SheetsAnswer askAboutSheets(std::string_view, std::uint64_t, std::uint64_t) override {
        return {Answer::Go, std::nullopt};
    }
    Choice askChoice(std::string_view question,
                     std::span<const std::string_view> choices) override {
        events_.push_back("ask a choice");
        questions.emplace_back(question);
        // The scripted answers use only the positions 0 and 1, so each question has to offer
        // exactly two choices.
        EXPECT_EQ(choices.size(), 2u);
        // When the script runs out the person stops, so a dialogue that asks too much ends there
        // instead of going on with made-up answers.
        if (choices_.empty()) return {Answer::Stop, 0};
        const Choice next = choices_.front();
        choices_.pop_front();
        return next;
    }
    void choose(std::deque<Choice> choices) { choices_ = std::move(choices); }

    // The answer to the question between the passes; the choices after pass 2 come from choose().
    Answer goOn = Answer::Go;
    std::vector<std::string> questions;

private:
    Events& events_;
    std::deque<Choice> choices_;
};

// Time moves only through pause(), so a minute of waiting costs nothing. At the chosen pause it
// raises SIGINT in the test process itself, and the handler has run by the time raise returns,
// which puts the interrupt at a known point of the wait.
class ManualClock final : public PrintClock {
public:
    Clock::time_point now() override { return now_; }
    void pause(Clock::duration length) override {
        now_ += length;
        if (++pauses == interruptAtPause) ::raise(SIGINT);
    }
    int pauses = 0;
    // 0 means no interrupt: pauses is counted up before it is compared, so it is at least 1 there.
    int interruptAtPause = 0;

private:
    Clock::time_point now_{};
};

// The number is the position of the answer among the choices offered, counted from 0.
constexpr SetupPrompt::Choice first{PrintPrompt::Answer::Go, 0};
constexpr SetupPrompt::Choice second{PrintPrompt::Answer::Go, 1};

class SheetDialogueTest : public ::testing::Test {
protected:
    // Needed before any test raises SIGINT, whose default action would end the whole test program.
    static void SetUpTestSuite() { installTerminationHandlers(); }

    LearntProfile learn(SetupRequest request = {}) {
        const std::function<void(std::string_view)> say = [this](std::string_view line) {
            said += line;
            events.push_back("say");
        };
        return learnFromTestSheet(request, service, person, clock, say);
    }

    // The position of the event's first occurrence, or events.size() if it never happened. A
    // missing event therefore counts as later than all others, and comparing with events.size()
    // tells whether it happened at all.
    std::size_t at(const std::string& event) const {
        return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) -
                                        events.begin());
    }

    // Declared before service and person, which hold references to it: members are built in this
    // order and destroyed in reverse.
    Events events;
    SheetService service{events};
    SheetPerson person{events};
    ManualClock clock;
    std::string said;
};

TEST_F(SheetDialogueTest, ForAQueueWithADriverSendsTwoPdfsWaitingForEachThenLearnsTheAnswers) {
    service.traits.paperWidth = 612;
    service.traits.paperHeight = 792;
    service.states[30] = {
        {JobState::Pending, ""}, {JobState::Processing, ""}, {JobState::Completed, ""}};
    service.states[31] = {{JobState::Processing, ""}, {JobState::Completed, ""}};
    // Put back printed side down, the arrow's edge first; the 2 came on the same side, the arrows
    // opposite; the sheet came out printed side down.
    person.choose({second, first, second, second, second});
    SetupRequest request;
    request.destination = "front";
    const LearntProfile learnt = learn(request);

    EXPECT_EQ(learnt.status, 0) << said;
    ASSERT_TRUE(learnt.profile);
    EXPECT_EQ(learnt.profile->destination, "front");
    EXPECT_EQ(learnt.profile->stacking, Stacking::FaceDown);
    // The sheet went in printed side down and the 2 landed on the side of the 1, so the face
    // learnt is the opposite one. Likewise the arrow's edge went in first, which is Top when the
    // arrows agree; as they disagree, Bottom is learnt.
    EXPECT_EQ(learnt.profile->trayFace, TrayFace::PrintedSideUp);
    EXPECT_EQ(learnt.profile->leadingEdge, LeadingEdge::Bottom);
    EXPECT_FALSE(learnt.profile->rotateBacks);

    ASSERT_EQ(service.submitted.size(), 2u);
    EXPECT_EQ(service.submitted[0].title, "morvane test sheet (pass 1)");
    EXPECT_EQ(service.submitted[1].title, "morvane test sheet (pass 2)");
    for (const auto& job : service.submitted) EXPECT_EQ(job.type, "application/pdf");
    // The paper size from the traits has to reach both passes. The comparison relies on
    // testSheetPdf giving the same bytes for the same arguments.
    EXPECT_EQ(service.submitted[0].bytes, testSheetPdf(SheetPass::First, {612, 792}));
    EXPECT_EQ(service.submitted[1].bytes, testSheetPdf(SheetPass::Second, {612, 792}));

    // Each step once the pass before it is with the printer: three looks at pass 1 before the
    // question, two at pass 2 before the first choice.
    const std::size_t ask = at("ask to go on");
    EXPECT_EQ(std::count(events.begin(), events.begin() + ask, "status 30"), 3);
    EXPECT_LT(at("submit 31"), at("ask a choice"));
    // A missing submit 31 would pass this line too, as at() would give events.size(); the count of
    // submitted jobs above rules that out.
    EXPECT_GT(at("submit 31"), ask);
    EXPECT_EQ(std::count(events.begin(), events.begin() + at("ask a choice"), "status 31"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ask a choice"), 5);

    // One question between the passes and then the five choices, so the third and fourth choices
    // are at 3 and 4.
    ASSERT_EQ(person.questions.size(), 6u);
    EXPECT_NE(person.questions[0].find("put it back\nin the paper tray the way you would for the "
                                       "backs"),
              std::string::npos);
    EXPECT_EQ(person.questions[3], "Is the 2 on the back of the 1, or on the same side?");
    EXPECT_EQ(person.questions[4], "Do the two arrows point to the same edge?");
    EXPECT_NE(said.find("job 30 (test sheet, pass 1) is queued on front"), std::string::npos)
        << said;
    EXPECT_NE(said.find("job 30 (test sheet, pass 1): going to the printer"), std::string::npos);
    EXPECT_NE(said.find("learnt: front stacks face down; for the backs put the stack back printed "
                        "side up, the bottom edge going in first\n"),
              std::string::npos)
        << said;
}

TEST_F(SheetDialogueTest, ForARawQueueSendsTheTextSheetAsItsBytes) {
    service.traits.raw = true;
    // The first answer throughout means that the sheet came out right the way it was put back, so
    // the profile keeps the person's own handling: printed side up, top edge first.
    person.choose({first, first, first, first, first});
    const LearntProfile learnt = learn();
    EXPECT_EQ(learnt.status, 0) << said;
    ASSERT_TRUE(learnt.profile);
    EXPECT_EQ(learnt.profile->destination, "office");
    EXPECT_EQ(learnt.profile->stacking, Stacking::FaceUp);
    EXPECT_EQ(learnt.profile->trayFace, TrayFace::PrintedSideUp);
    EXPECT_EQ(learnt.profile->leadingEdge, LeadingEdge::Top);
    ASSERT_EQ(service.submitted.size(), 2u);
    // CUPS passes this type to the device without filtering, so the sheet has to be bytes the
    // printer can print by itself.
    EXPECT_EQ(service.submitted[0].type, "application/vnd.cups-raw");
    EXPECT_EQ(service.submitted[0].bytes, testSheetText(SheetPass::First));
    EXPECT_EQ(service.submitted[1].bytes, testSheetText(SheetPass::Second));
}

TEST_F(SheetDialogueTest, APdfWithoutTheQueuesPaperIsOnA4) {
    service.traits = {};
    person.choose({first, first, first, first, first});
    ASSERT_EQ(learn().status, 0) << said;
    // A4 in PDF points: 210 mm / 25.4 * 72 = 595.28 and 297 mm / 25.4 * 72 = 841.89.
    EXPECT_EQ(service.submitted.at(0).bytes, testSheetPdf(SheetPass::First, {595.28, 841.89}));
}

// q or Ctrl-C at each question in turn: nothing learnt, no more printed, the status says which.
TEST_F(SheetDialogueTest, StoppingAtAnyQuestionLearnsNothing) {
    for (const PrintPrompt::Answer way :
         {PrintPrompt::Answer::Stop, PrintPrompt::Answer::Interrupted}) {
        // Question 0 is the one between the passes, 1 to 5 are the choices after pass 2.
        for (std::size_t question = 0; question <= 5; ++question) {
            SCOPED_TRACE("question " + std::to_string(question));
            // The fixture is built once for the test and not for each round, so whatever the last
            // round left has to be cleared here.
            events.clear();
            said.clear();
            service.reset();
            person.questions.clear();
            person.goOn = question == 0 ? way : PrintPrompt::Answer::Go;
            // To stop at question 3 the person gives two answers and then the way out. Question 0
            // is set apart because the count is unsigned, and 0 - 1 would wrap round to a huge
            // length.
            std::vector<SetupPrompt::Choice> choices(question == 0 ? 0 : question - 1, first);
            if (question > 0) choices.push_back({way, 0});
            person.choose(std::deque<SetupPrompt::Choice>(choices.begin(), choices.end()));
            const LearntProfile learnt = learn();
            EXPECT_FALSE(learnt.profile);
            // 130 is 128 plus 2, the number of SIGINT, as shells report it.
            EXPECT_EQ(learnt.status, way == PrintPrompt::Answer::Stop ? 1 : 130);
            EXPECT_EQ(person.questions.size(), question + 1);
            // Stopping at question 0 comes before pass 2 is sent; each choice comes after it.
            EXPECT_EQ(service.submitted.size(), question == 0 ? 1u : 2u);
            EXPECT_NE(said.find("stopped: nothing is learnt"), std::string::npos) << said;
            EXPECT_EQ(said.find("learnt:"), std::string::npos) << said;
        }
    }
}

TEST_F(SheetDialogueTest, APassLostAtThePrinterEndsBeforeTheNextStep) {
    for (const int lostJob : {30, 31}) {
        events.clear();
        said.clear();
        service.reset();
        person.questions.clear();
        // Set after reset(), which would erase it. The other job has no script and so completes at
        // its first look.
        service.states[lostJob] = {{JobState::Processing, ""}, {JobState::Aborted, "jammed"}};
        person.choose({first, first, first, first, first});
        const LearntProfile learnt = learn();
        EXPECT_FALSE(learnt.profile);
        EXPECT_EQ(learnt.status, 1);
        EXPECT_NE(said.find("job " + std::to_string(lostJob) + " on office was aborted (jammed)"),
                  std::string::npos)
            << said;
        // Losing job 30 leaves pass 2 unsent and nothing asked. Losing job 31 comes after both
        // passes were sent and the question between them was answered, but before the first
        // choice.
        EXPECT_EQ(service.submitted.size(), lostJob == 30 ? 1u : 2u);
        EXPECT_EQ(person.questions.size(), lostJob == 30 ? 0u : 1u);
    }
}

TEST_F(SheetDialogueTest, CtrlCWhileAPassWaitsCancelsItAndLearnsNothing) {
    service.states[30] = {
        {JobState::Pending, ""}, {JobState::Pending, ""}, {JobState::Completed, ""}};
    // The interrupt comes at the first pause, while the script still says Pending; left alone, job
    // 30 would complete at the third look.
    clock.interruptAtPause = 1;
    const LearntProfile learnt = learn();
    // The interrupt is noted for the process and not for the fixture, so it would carry over into
    // the tests that follow.
    forgetInterrupt();
    EXPECT_FALSE(learnt.profile);
    EXPECT_EQ(learnt.status, 130);
    // Below events.size() means that the cancel happened; equal to it, on the next line, means
    // that pass 2 was never sent.
    EXPECT_LT(at("cancel 30"), events.size());
    EXPECT_EQ(at("submit 31"), events.size());
    EXPECT_TRUE(person.questions.empty());
    EXPECT_NE(said.find("job 30 cancelled; nothing is learnt"), std::string::npos) << said;
}

// A printer that is off holds a pass for as long as it likes: said once after a minute, never
// cancelled on a timer.
TEST_F(SheetDialogueTest, APassThatDoesNotMoveIsWaitedForAndSaidSo) {
    // 200 looks without a change and then the end, so the wait outlasts the minute after which the
    // dialogue speaks up.
    service.states[30] = std::deque<JobStatus>(200, {JobState::Processing, ""});
    service.states[30].push_back({JobState::Completed, ""});
    person.choose({first, first, first, first, first});
    const LearntProfile learnt = learn();
    EXPECT_EQ(learnt.status, 0) << said;
    const std::string still = "job 30 has not moved for a minute; still waiting";
    const std::size_t at = said.find(still);
    EXPECT_NE(at, std::string::npos) << said;
    // The search goes on from just past the first hit, so a second message fails the test.
    EXPECT_EQ(said.find(still, at + 1), std::string::npos) << said;
    EXPECT_EQ(std::count(events.begin(), events.end(), "cancel 30"), 0);
    // At least one pause for each look that found the job unfinished; a wait that spins without
    // pausing would fail here.
    EXPECT_GE(clock.pauses, 200);
}

TEST_F(SheetDialogueTest, AQueueThatRefusesWorkGetsNothing) {
    service.printer.accepting = false;
    service.printer.remedy = "cupsaccept";
    const LearntProfile learnt = learn();
    EXPECT_FALSE(learnt.profile);
    EXPECT_EQ(learnt.status, 1);
    // The refusal has to be noticed before pass 1 is sent, not from a failed submission.
    EXPECT_TRUE(service.submitted.empty());
    EXPECT_NE(said.find("office is not accepting jobs"), std::string::npos) << said;
}

}  // namespace
}  // namespace morvane

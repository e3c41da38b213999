// Printing both halves against a print service that does what it is told: jobs that wait, move,
// jam, get cancelled or stay as they are for an hour, and a person who answers the questions.

#include "cli/print_flow.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/print_texts.hpp"
#include "errors/termination.hpp"
#include "split/document_formats.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Everything that happened, in order, as one list of words.
using Events = std::vector<std::string>;

class ScriptedService final : public PrintService {
public:
    explicit ScriptedService(Events& events) : events_(events) {}

    void connect() override {}
    std::string chooseDestination(const std::optional<std::string>&) override { return "q"; }
    DestinationState destinationState() override { return printer; }
    DestinationTraits destinationTraits() override { return traits; }
    JobTicket ticketFor(std::string_view type) override { return {std::string(type), {}}; }
    int submit(const std::string& title, std::string_view type, int fd,
               const std::function<bool()>& interrupted) override {
        if (const auto refused = refusals.find(submitted.size()); refused != refusals.end()) {
            events_.push_back("refused");
            throw PrintError(refused->second);
        }
        const int job = nextJob_++;
        // Sent in pieces as the module sends them, asking between them whether to stop.
        std::string bytes;
        char chunk[4096];
        for (off_t at = 0;; ++pieces) {
            if (pieces == interruptAtPiece) ::raise(SIGINT);
            if (interrupted()) {
                events_.push_back("interrupted " + std::to_string(job));
                PrintFailure failure;
                failure.kind = PrintFailure::Kind::Interrupted;
                failure.destination = "q";
                failure.job = job;
                throw PrintError(failure);
            }
            const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
            if (got <= 0) break;
            bytes.append(chunk, static_cast<std::size_t>(got));
            at += got;
        }
        submitted.push_back({title, std::string(type), bytes});
        events_.push_back("submit " + std::to_string(job));
        return job;
    }
    // A service that holds jobs tells them apart; one that does not refuses, and nothing of it
    // shows in the events.
    int submitHeld(const std::string& title, std::string_view type, int fd,
                   const std::function<bool()>& interrupted) override {
        if (!holds) {
            PrintFailure refused;
            refused.kind = PrintFailure::Kind::Refused;
            refused.detail = "job-hold-until is not supported";
            throw PrintError(refused);
        }
        const int job = submit(title, type, fd, interrupted);
        events_.back() = "submit held " + std::to_string(job);
        return job;
    }
    void release(int job) override { events_.push_back("release " + std::to_string(job)); }
    void setJobOptions(const std::vector<std::string>&) override {}
    JobStatus jobStatus(int job) override {
        std::deque<JobStatus>& script = states[job];
        const JobStatus status =
            script.empty() ? JobStatus{JobState::Completed, ""} : script.front();
        if (script.size() > 1) script.pop_front();
        events_.push_back("status " + std::to_string(job) + " " +
                          std::to_string(static_cast<int>(status.state)));
        return status;
    }
    void cancel(int job) override {
        events_.push_back("cancel " + std::to_string(job));
        if (cancelRefused) throw PrintError(*cancelRefused);
    }

    // As new, for the next case of a table.
    void reset() {
        submitted.clear();
        states.clear();
        printer = {};
        refusals.clear();
        cancelRefused.reset();
        pieces = 0;
        interruptAtPiece = -1;
        holds = false;
        nextJob_ = 12;
    }

    struct Submitted {
        std::string title;
        std::string type;
        std::string bytes;
    };
    std::vector<Submitted> submitted;
    // Each job's states in turn; the last one stays.
    std::map<int, std::deque<JobStatus>> states;
    DestinationState printer;
    DestinationTraits traits;
    // Submits refused, by their turn from 0.
    std::map<std::size_t, PrintFailure> refusals;
    std::optional<PrintFailure> cancelRefused;
    // Pieces sent so far, counted across jobs; Ctrl-C comes before the one of this number.
    int pieces = 0;
    int interruptAtPiece = -1;
    bool holds = false;

private:
    Events& events_;
    int nextJob_ = 12;
};

class ScriptedPrompt final : public PrintPrompt {
public:
    explicit ScriptedPrompt(Events& events) : events_(events) {}
    Answer askToGoOn(std::string_view question) override {
        events_.push_back("ask");
        questions.emplace_back(question);
        if (goOnAnswers.empty()) return goOn;
        const Answer answer = goOnAnswers.front();
        goOnAnswers.pop_front();
        return answer;
    }
    Reply askYesOrNo(std::string_view question) override {
        events_.push_back("ask to cancel");
        questions.emplace_back(question);
        return cancel;
    }
    // Each answer in turn, else every sheet right.
    SheetsAnswer askAboutSheets(std::string_view question, std::uint64_t first,
                                std::uint64_t last) override {
        events_.push_back("ask about sheets " + std::to_string(first) + "-" + std::to_string(last));
        sheetsQuestions.emplace_back(question);
        if (sheetsAnswers.empty()) return {Answer::Go, std::nullopt};
        const SheetsAnswer answer = sheetsAnswers.front();
        sheetsAnswers.pop_front();
        return answer;
    }
    // The put-back questions' answers in turn, then goOn.
    std::deque<Answer> goOnAnswers;
    std::deque<SheetsAnswer> sheetsAnswers;
    std::vector<std::string> sheetsQuestions;
    Answer goOn = Answer::Go;
    Reply cancel = Reply::No;
    std::vector<std::string> questions;

private:
    Events& events_;
};

// Time passes only when the program waits; a Ctrl-C can be made to come at a chosen wait.
class ManualClock final : public PrintClock {
public:
    Clock::time_point now() override { return now_; }
    void pause(Clock::duration length) override {
        now_ += length;
        // The count goes up before the comparison, so the first wait is 1 and the default 0 never
        // matches. raise returns only after the handler has run, so the interrupt is there when
        // pause returns.
        if (++pauses == interruptAtPause) ::raise(SIGINT);
    }
    int pauses = 0;
    int interruptAtPause = 0;

private:
    Clock::time_point now_{};
};

// The question's words as one line, wherever they were wrapped.
std::string flat(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Owns the two files and their descriptors, which are closed before the member dir is destroyed.
// The page count comes from the caller and is not worked out from the form feeds, so it has to fit
// the texts.
struct Halves {
    TempDir dir;
    PrintedHalves halves;
    Halves(std::uint64_t pages, const std::string& odd, const std::string& even) {
        testing::writeFile(dir.file("odd"), odd);
        testing::writeFile(dir.file("even"), even);
        halves.odd = ::open(dir.file("odd").c_str(), O_RDONLY | O_CLOEXEC);
        halves.even = ::open(dir.file("even").c_str(), O_RDONLY | O_CLOEXEC);
        halves.pages = pages;
        halves.document = "doc.prn";
        halves.title = "doc.prn";
    }
    ~Halves() {
        ::close(halves.odd);
        ::close(halves.even);
    }
};

class PrintFlow : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. Without a handler, the SIGINT that ManualClock
    // raises would end the whole test program.
    static void SetUpTestSuite() { installTerminationHandlers(); }

    int print(const PrintedHalves& halves, Stacking stacking = Stacking::FaceDown) {
        setting.stacking = stacking;
        const std::function<void(std::string_view)> say = [this](std::string_view line) {
            said += line;
        };
        // Halves made beforehand are the whole run, whatever window is asked of them.
        struct Made final : RunWindows {
            const PrintedHalves& made;
            explicit Made(const PrintedHalves& halves) : made(halves) {}
            const PrintedHalves& halvesOf(std::uint64_t, std::uint64_t) override { return made; }
        } windows(halves);
        return printRun(windows, setting, service, prompt, clock, nullptr, say);
    }

    // Declared before service and prompt, because members are constructed in order and both keep a
    // reference to it.
    Events events;
    ScriptedService service{events};
    ScriptedPrompt prompt{events};
    ManualClock clock;
    PrintSetting setting{"q"};
    std::string said;
};

TEST_F(PrintFlow, AsksOnlyOnceTheOddJobIsCompletedThenSendsTheEvenPages) {
    Halves halves(3, std::string("one\fthree\f"), std::string("two\f"));
    service.states[12] = {
        {JobState::Pending, ""}, {JobState::Processing, ""}, {JobState::Completed, ""}};
    EXPECT_EQ(print(halves.halves), 0) << said;
    EXPECT_EQ(events, (Events{"submit 12", "status 12 1", "status 12 3", "status 12 7", "ask",
                              "submit 13", "status 13 7", "ask about sheets 1-2"}));
    ASSERT_EQ(service.submitted.size(), 2u);
    EXPECT_EQ(service.submitted[0].title, "doc.prn (odd pages)");
    EXPECT_EQ(service.submitted[0].bytes, "one\fthree\f");
    EXPECT_EQ(service.submitted[0].type, "application/vnd.cups-raw");
    EXPECT_EQ(service.submitted[1].title, "doc.prn (even pages)");
    EXPECT_EQ(service.submitted[1].bytes, "two\f");
    EXPECT_NE(prompt.questions[0].find("job 12, 2 pages on 2 sheets"), std::string::npos);
    EXPECT_NE(prompt.questions[0].find("turn it over"), std::string::npos);
    EXPECT_NE(said.find("doc.prn: 3 pages, 2 sent to q as job 12, 1 as job 13\n"),
              std::string::npos)
        << said;
}

// Both jobs go as the document is: PDF and PostScript for CUPS's filters, form feeds as raw data.
TEST_F(PrintFlow, BothJobsAreTypedByTheDocument) {
    for (const auto& [format, type] :
         {std::pair{DocumentFormat::FormFeed, "application/vnd.cups-raw"},
          std::pair{DocumentFormat::Pdf, "application/pdf"},
          std::pair{DocumentFormat::PostScript, "application/postscript"}}) {
        said.clear();
        service.reset();
        Halves halves(2, "one", "two");
        halves.halves.format = format;
        EXPECT_EQ(print(halves.halves), 0) << said;
        ASSERT_EQ(service.submitted.size(), 2u);
        EXPECT_EQ(service.submitted[0].type, type) << formatShown(format);
        EXPECT_EQ(service.submitted[1].type, type) << formatShown(format);
    }
}

TEST_F(PrintFlow, FaceUpWordsTheQuestionForAStackPutBackAsItLies) {
    Halves halves(2, "one\f", "two\f");
    EXPECT_EQ(print(halves.halves, Stacking::FaceUp), 0);
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_NE(prompt.questions[0].find("as it lies"), std::string::npos);
    EXPECT_EQ(prompt.questions[0].find("turn it over"), std::string::npos);
}

// Backs that must come out turned where the job cannot turn them: the question, and the words
// before the backs printed alone, say to feed the stack by its other edge; otherwise nothing does.
TEST_F(PrintFlow, BacksTurnedByHandAreFedByTheOtherEdge) {
    for (const bool byHand : {false, true}) {
        for (const std::optional<PrintHalf> only :
             {std::optional<PrintHalf>{}, {PrintHalf::Even}}) {
            said.clear();
            service.reset();
            prompt.questions.clear();
            setting.only = only;
            Halves halves(2, "one\f", "two\f");
            halves.halves.backsTurnedByHand = byHand;
            EXPECT_EQ(print(halves.halves), 0) << said;
            const std::string told = only ? said : prompt.questions.at(0);
            EXPECT_EQ(told.find(print_texts::feedTheOtherEdge()) != std::string::npos, byHand)
                << told;
            EXPECT_EQ(told.find("bottom edge of the pages goes in first") != std::string::npos,
                      byHand);
        }
    }
}

// Face up with an odd page count the even job begins with an empty page, for the back of the
// last sheet: the question counts only the document's pages for the backs and says what becomes
// of that sheet, and the summary tells the empty page apart. A single page has no back to print,
// and nothing is sent for it.
TEST_F(PrintFlow, FaceUpSendsTheEmptyPageButCountsTheDocumentsPages) {
    struct Case {
        std::uint64_t pages;
        std::string odd, even;
        std::string sheets, backs, summary;
        std::size_t jobs;
    };
    for (const Case& c :
         {Case{9, "1\f3\f5\f7\f9\f", "\f8\f6\f4\f2\f", "job 12, 5 pages on 5 sheets.",
               "print the 4 pages on the backs",
               "doc.prn: 9 pages, 5 sent to q as job 12, 4 and an empty one as job 13\n", 2},
          Case{1, "1\f", "\f", "", "",
               "doc.prn: 1 page, 1 sent to q as job 12, none for the backs\n", 1}}) {
        said.clear();
        prompt.questions.clear();
        service.reset();
        Halves halves(c.pages, c.odd, c.even);
        halves.halves.padded = true;
        EXPECT_EQ(print(halves.halves, Stacking::FaceUp), 0) << said;
        ASSERT_EQ(prompt.questions.size(), c.jobs - 1) << c.pages << " pages: " << said;
        ASSERT_EQ(service.submitted.size(), c.jobs);
        if (c.jobs == 2) {
            EXPECT_NE(prompt.questions[0].find(c.sheets), std::string::npos) << prompt.questions[0];
            EXPECT_NE(prompt.questions[0].find(c.backs), std::string::npos) << prompt.questions[0];
            EXPECT_NE(flat(prompt.questions[0])
                          .find("Page 9's sheet, on top, has no page for its back: leave it "
                                "there; it goes through first"),
                      std::string::npos)
                << prompt.questions[0];
            EXPECT_EQ(service.submitted[1].bytes, c.even);
        }
        EXPECT_NE(said.find(c.summary), std::string::npos) << said;
    }
}

// The question says, in this order, what came out, what to take, how to turn it, which way up
// and which edge first it goes in, what becomes of a sheet left over, and what to press; with
// the counts of the document's pages and the grammar of one.
TEST_F(PrintFlow, TheQuestionSaysHowEachSheetGoesBack) {
    struct Case {
        std::uint64_t pages;
        Stacking stacking;
        bool padded;
        std::vector<std::string> inOrder;
        std::string absent;
    };
    const std::string takeAll = "take the whole printed stack out of the output tray and ";
    const std::string turn =
        "turn it over about its left or right edge, so that page 1 is on "
        "top, printed side up.";
    const std::string way =
        "Put it in the paper tray printed side up, so that the printer "
        "prints the blank sides underneath, the top edge of the pages going "
        "in first, as the blank paper did.";
    for (const Case& c : {
             Case{2,
                  Stacking::FaceDown,
                  false,
                  {"The odd page is sent: job 12, 1 page on 1 sheet.",
                   "take the printed sheet out of the output tray and ", turn,
                   "printer prints the blank side underneath, the top edge",
                   "Press Enter to print page 2 on the back, or q and Enter to stop: "},
                  "has no page for its back"},
             Case{39,
                  Stacking::FaceDown,
                  false,
                  {"The odd pages are sent: job 12, 20 pages on 20 sheets.", takeAll, turn, way,
                   "Page 39's sheet, now at the bottom, has no page for its back: take it out "
                   "and keep it aside, or the next thing printed goes on its back.",
                   "Press Enter to print the 19 pages on the backs"},
                  "leave it there"},
             Case{39,
                  Stacking::FaceDown,
                  true,
                  {"20 pages on 20 sheets.", takeAll, turn, way,
                   "Page 39's sheet, now at the bottom, has no page for its back: leave it "
                   "there; it goes through last and comes out with its back blank.",
                   "Press Enter to print the 19 pages on the backs"},
                  "take it out"},
             Case{10,
                  Stacking::FaceDown,
                  false,
                  {"5 pages on 5 sheets.", takeAll, turn, way,
                   "Press Enter to print the 5 pages on the backs"},
                  "has no page for its back"},
             Case{10,
                  Stacking::FaceUp,
                  true,
                  {"5 pages on 5 sheets.", takeAll,
                   "keep it as it lies, printed side up, page 9 on top.", way,
                   "Press Enter to print the 5 pages on the backs"},
                  "turn it over"},
         }) {
        prompt.questions.clear();
        service.reset();
        Halves halves(c.pages, "odd", "even");
        halves.halves.padded = c.padded;
        EXPECT_EQ(print(halves.halves, c.stacking), 0) << said;
        ASSERT_EQ(prompt.questions.size(), 1u) << c.pages;
        const std::string question = flat(prompt.questions[0]);
        std::size_t at = 0;
        for (const std::string& words : c.inOrder) {
            at = question.find(words, at);
            ASSERT_NE(at, std::string::npos) << "\"" << words << "\" in:\n" << prompt.questions[0];
        }
        EXPECT_EQ(question.find(c.absent), std::string::npos) << prompt.questions[0];
        // Every line fits a terminal of 80 columns.
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = prompt.questions[0].find('\n', start);
            EXPECT_LE((end == std::string::npos ? prompt.questions[0].size() : end) - start, 79u)
                << prompt.questions[0];
        }
    }
}

// One half alone: that job and no other, in the order of a whole run, and no question; for the
// backs, the words that put the stack back come before they are sent.
TEST_F(PrintFlow, OneHalfAloneSendsOnlyItAndAsksNothing) {
    struct Case {
        PrintHalf only;
        Stacking stacking;
        std::string sent;
        std::string title;
        std::string told;
        std::string summary;
    };
    for (const Case& c : {
             Case{PrintHalf::Odd, Stacking::FaceDown, "1\f3\f5\f", "doc.prn (odd pages)", "",
                  "doc.prn: 5 pages, 3 sent to q as job 12, the odd pages alone\n"},
             Case{PrintHalf::Even, Stacking::FaceDown, "2\f4\f", "doc.prn (even pages)",
                  "so that page 1 is on top",
                  "doc.prn: 5 pages, 2 sent to q as job 12, the even pages alone\n"},
             Case{PrintHalf::Even, Stacking::FaceUp, "\f4\f2\f", "doc.prn (even pages)",
                  "Page 5's sheet, on top, has no page for its back",
                  "doc.prn: 5 pages, 2 and an empty one sent to q as job 12, the even pages "
                  "alone\n"},
         }) {
        events.clear();
        said.clear();
        prompt.questions.clear();
        service.reset();
        setting.only = c.only;
        const bool up = c.stacking == Stacking::FaceUp;
        Halves halves(5, "1\f3\f5\f", up ? "\f4\f2\f" : "2\f4\f");
        halves.halves.padded = up;
        EXPECT_EQ(print(halves.halves, c.stacking), 0) << said;
        EXPECT_TRUE(prompt.questions.empty());
        ASSERT_EQ(service.submitted.size(), 1u) << said;
        EXPECT_EQ(service.submitted[0].bytes, c.sent);
        EXPECT_EQ(service.submitted[0].title, c.title);
        const std::string shown = flat(said);
        if (c.told.empty()) {
            EXPECT_EQ(shown.find("Put it in the paper tray"), std::string::npos) << said;
        } else {
            EXPECT_NE(shown.find(c.told), std::string::npos) << said;
            EXPECT_LT(events.size(), 3u);
            EXPECT_LT(shown.find("Put it in the paper tray"), shown.find("is queued on")) << said;
        }
        EXPECT_NE(said.find(c.summary), std::string::npos) << said;
    }
    // A single page has no even half to send.
    said.clear();
    service.reset();
    setting.only = PrintHalf::Even;
    Halves single(1, "1\f", "");
    EXPECT_EQ(print(single.halves), 0);
    EXPECT_TRUE(service.submitted.empty());
    EXPECT_NE(said.find("doc.prn: 1 page, no even pages, nothing printed\n"), std::string::npos)
        << said;
}

// What is known of the printer reaches its words wherever the stack is put back: in the question
// between the halves and before the backs alone; and how to print the backs later keeps the
// stacking chosen.
TEST_F(PrintFlow, ThePrintersWordsAreSaidWhereverTheStackGoesBack) {
    setting.words = {TrayFace::PrintedSideDown, LeadingEdge::Bottom, ""};
    for (const std::optional<PrintHalf> only : {std::optional<PrintHalf>(), {PrintHalf::Even}}) {
        said.clear();
        prompt.questions.clear();
        service.reset();
        setting.only = only;
        Halves halves(4, "1\f3\f", "4\f2\f");
        EXPECT_EQ(print(halves.halves, Stacking::FaceUp), 0) << said;
        const std::string shown = flat(only ? said : prompt.questions.at(0));
        EXPECT_NE(shown.find("Put the stack back in the paper tray printed side down, the bottom "
                             "edge towards the printer."),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("as the blank paper did"), std::string::npos) << shown;
    }
    setting.only.reset();
    setting.words = {std::nullopt, std::nullopt, "output-bin-default=face-up"};
    said.clear();
    prompt.questions.clear();
    service.reset();
    prompt.goOn = PrintPrompt::Answer::Stop;
    Halves halves(4, "1\f3\f", "4\f2\f");
    EXPECT_EQ(print(halves.halves, Stacking::FaceUp), 1);
    EXPECT_NE(flat(prompt.questions.at(0)).find("The printer says it stacks face up"),
              std::string::npos);
    EXPECT_NE(said.find("--only=even -d q --face-up doc.prn"), std::string::npos) << said;
}

// A document without pages sends nothing: an empty form-feed file is said to be so and is no
// error; a PDF or PostScript one with no page is.
TEST_F(PrintFlow, ADocumentWithoutPagesSendsNothing) {
    for (const auto& [format, status, line] :
         {std::tuple{DocumentFormat::FormFeed, 0, "doc.prn: no pages, nothing printed\n"},
          std::tuple{DocumentFormat::Pdf, 1,
                     "morvane: doc.prn: the PDF has no pages; nothing printed\n"},
          std::tuple{DocumentFormat::PostScript, 1,
                     "morvane: doc.prn: the PostScript has no pages; nothing printed\n"}}) {
        events.clear();
        said.clear();
        service.reset();
        Halves halves(0, "", "");
        halves.halves.format = format;
        EXPECT_EQ(print(halves.halves), status);
        EXPECT_EQ(said, line);
        EXPECT_TRUE(events.empty()) << events.size();
    }
}

TEST_F(PrintFlow, StoppedAtTheQuestionSendsNoSecondJob) {
    for (const auto& [answer, status] : {std::pair{PrintPrompt::Answer::Stop, 1},
                                         std::pair{PrintPrompt::Answer::Interrupted, 130}}) {
        events.clear();
        said.clear();
        service.reset();
        prompt.goOn = answer;
        Halves halves(2, "one\f", "two\f");
        EXPECT_EQ(print(halves.halves), status);
        EXPECT_EQ(service.submitted.size(), 1u);
        EXPECT_NE(said.find("the even pages are not printed"), std::string::npos) << said;
        EXPECT_NE(said.find("to print only the backs later: morvane --print --only=even -d q "
                            "--face-down doc.prn"),
                  std::string::npos)
            << said;
    }
}

// A job that ends anywhere but in the printer ends the printing: its own line, no question, no
// second job.
TEST_F(PrintFlow, AJobLostWhileWaitingIsAnErrorAndNothingFollows) {
    for (const auto& [state, word] :
         {std::pair{JobState::Canceled, "cancelled"}, std::pair{JobState::Aborted, "aborted"},
          std::pair{JobState::Stopped, "stopped"}}) {
        events.clear();
        said.clear();
        service.reset();
        // The bad state follows Processing, so the job is lost while being waited for and not at
        // its first query. The reason is the same in all three cases; only the word before it
        // changes.
        service.states[12] = {{JobState::Processing, ""}, {state, "job-canceled-by-user"}};
        Halves halves(4, "1\f3\f", "2\f4\f");
        EXPECT_EQ(print(halves.halves), 1);
        EXPECT_EQ(service.submitted.size(), 1u);
        // questions is not cleared between cases, so 0 covers the earlier ones too.
        EXPECT_EQ(prompt.questions.size(), 0u);
        EXPECT_NE(said.find(std::string("morvane: job 12 on q was ") + word +
                            " (job-canceled-by-user); nothing more is printed\n"),
                  std::string::npos)
            << said;
    }
}

// A state the service names that the program does not know is not an end: the job is waited
// on, and its line says so.
TEST_F(PrintFlow, AJobInAStateOfNoKnownNameIsWaitedFor) {
    service.states[12] = {{JobState::Unknown, ""}, {JobState::Completed, ""}};
    Halves halves(1, "1\f", "");
    EXPECT_EQ(print(halves.halves), 0) << said;
    EXPECT_NE(said.find("morvane: job 12 (odd pages): in an unknown state\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("doc.prn: 1 page, 1 sent to q as job 12"), std::string::npos) << said;
}

// A printer that stopped answering keeps its job processing for ever: the program says so once a
// minute has passed without a change, and keeps waiting; it cancels nothing. A job that then
// changes state and stays so for another minute is said not to move again.
TEST_F(PrintFlow, AJobThatDoesNotMoveIsWaitedForNotCancelled) {
    // The states the job stays in for 200 polls each, before it is completed; the lines that say
    // it has not moved.
    const std::pair<std::vector<JobState>, std::size_t> cases[] = {
        {{JobState::Processing}, 1}, {{JobState::Processing, JobState::Pending}, 2}};
    for (const auto& [stretches, expected] : cases) {
        events.clear();
        said.clear();
        clock = ManualClock();
        service.reset();
        std::deque<JobStatus> script;
        for (const JobState state : stretches)
            script.insert(script.end(), 200, JobStatus{state, ""});
        script.push_back({JobState::Completed, ""});
        service.states[12] = script;
        service.printer.message = "Waiting for printer to become available.";
        Halves halves(1, "1\f", "");
        EXPECT_EQ(print(halves.halves), 0) << said;
        EXPECT_GE(clock.pauses, static_cast<int>(200 * stretches.size()));
        EXPECT_EQ(std::count(events.begin(), events.end(), "cancel 12"), 0);
        std::size_t stills = 0;
        for (std::size_t at = 0;
             (at = said.find("has not moved for a minute", at)) != std::string::npos; ++at)
            ++stills;
        EXPECT_EQ(stills, expected) << said;
        EXPECT_NE(said.find("job 12 (odd pages): going to the printer; the printer says: Waiting "
                            "for printer to become available.\n"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("doc.prn: 1 page, 1 sent to q as job 12, none for the backs"),
                  std::string::npos)
            << said;
    }
}

// Ctrl-C while the odd pages wait asks whether to cancel them: no carries on, yes cancels.
TEST_F(PrintFlow, CtrlCWhileWaitingAsksWhetherToCancel) {
    for (const bool cancel : {false, true}) {
        events.clear();
        said.clear();
        prompt.cancel = cancel ? PrintPrompt::Reply::Yes : PrintPrompt::Reply::No;
        prompt.questions.clear();
        clock = ManualClock();
        clock.interruptAtPause = 2;
        service.reset();
        service.states[12] = {{JobState::Pending, ""},
                              {JobState::Pending, ""},
                              {JobState::Pending, ""},
                              {JobState::Completed, ""}};
        Halves halves(2, "1\f", "2\f");
        const int status = print(halves.halves);
        forgetInterrupt();
        ASSERT_GE(prompt.questions.size(), 1u);
        EXPECT_NE(prompt.questions[0].find("Cancel job 12? Some of its pages may already be "
                                           "printed."),
                  std::string::npos);
        if (cancel) {
            EXPECT_EQ(status, 130);
            EXPECT_EQ(events.back(), "cancel 12");
            EXPECT_EQ(std::count(events.begin(), events.end(), "submit 13"), 0);
        } else {
            EXPECT_EQ(status, 0) << said;
            EXPECT_EQ(std::count(events.begin(), events.end(), "cancel 12"), 0);
            EXPECT_EQ(std::count(events.begin(), events.end(), "submit 13"), 1);
        }
    }
}

// The answers to the cancel question, a second Ctrl-C among them, and a cancel that comes too
// late: the job got to the printer while the question was shown, and the service refuses to
// cancel a completed job in words of its own that must not reach the user as an error.
TEST_F(PrintFlow, TheCancelQuestionMeansWhatItsAnswerSays) {
    using Reply = PrintPrompt::Reply;
    struct Case {
        const char* name;
        int slowJob;  // the job still pending when Ctrl-C comes
        Reply reply;
        bool tooLate;  // the cancel is refused, and the job is then completed
        int status;
        std::string line;
        bool evenSent;
    };
    const std::string cancelledLine = "morvane: job 12 cancelled; the even pages are not printed\n";
    const std::string printedLine =
        "morvane: job 12 was already with the printer and could not be cancelled: its pages are "
        "printed; the even pages are not sent\n";
    for (const Case& c : {
             Case{"second Ctrl-C", 12, Reply::Interrupted, false, 130, cancelledLine, false},
             Case{"yes", 12, Reply::Yes, false, 130, cancelledLine, false},
             Case{"no", 12, Reply::No, false, 0, "morvane: keeping job 12; still waiting for it\n",
                  true},
             Case{"yes too late", 12, Reply::Yes, true, 130, printedLine, false},
             Case{"second Ctrl-C too late", 12, Reply::Interrupted, true, 130, printedLine, false},
             Case{"even job too late", 13, Reply::Yes, true, 130,
                  "morvane: job 13 was already with the printer and could not be cancelled: its "
                  "pages are printed\n",
                  true},
         }) {
        events.clear();
        said.clear();
        prompt.questions.clear();
        prompt.cancel = c.reply;
        clock = ManualClock();
        clock.interruptAtPause = 2;
        service.reset();
        service.states[c.slowJob] = {
            {JobState::Pending, ""}, {JobState::Pending, ""}, {JobState::Completed, ""}};
        if (c.tooLate)
            service.cancelRefused = PrintFailure{PrintFailure::Kind::Refused,
                                                 "CUPS",
                                                 "q",
                                                 "Job #12 is already completed - can't cancel.",
                                                 "",
                                                 0};
        Halves halves(2, "1\f", "2\f");
        const int status = print(halves.halves);
        forgetInterrupt();
        EXPECT_EQ(status, c.status) << c.name << ": " << said;
        ASSERT_EQ(std::count(events.begin(), events.end(), "ask to cancel"), 1) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "submit 13"), c.evenSent ? 1 : 0)
            << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "cancel " + std::to_string(c.slowJob)),
                  c.reply == Reply::No ? 0 : 1)
            << c.name;
        EXPECT_NE(said.find(c.line), std::string::npos) << c.name << ": " << said;
        // After the question the job is asked after again: waited for on a no, looked at after a
        // refused cancel.
        const auto asked = std::find(events.begin(), events.end(), "ask to cancel");
        const bool lookedAgain = c.reply == Reply::No || c.tooLate;
        const auto next = asked + (c.reply == Reply::No ? 1 : 2);
        if (lookedAgain && next < events.end())
            EXPECT_EQ(*next, "status " + std::to_string(c.slowJob) + " 7") << c.name;
        else
            EXPECT_FALSE(lookedAgain) << c.name;
        EXPECT_EQ(said.find("can't cancel"), std::string::npos) << c.name << ": " << said;
    }
}

// A cancel refused while the job is still going is a failure of the service, not a job printed.
TEST_F(PrintFlow, ACancelRefusedForAJobStillGoingIsAFailure) {
    clock.interruptAtPause = 1;
    prompt.cancel = PrintPrompt::Reply::Yes;
    service.states[12] = {{JobState::Processing, ""}};
    service.cancelRefused =
        PrintFailure{PrintFailure::Kind::Refused, "CUPS", "q", "Forbidden", "", 0};
    Halves halves(2, "1\f", "2\f");
    EXPECT_THROW(print(halves.halves), PrintError);
    forgetInterrupt();
    EXPECT_EQ(said.find("could not be cancelled"), std::string::npos) << said;
}

// Ctrl-C while a half is being sent stops the upload there: the service cancels that job, nothing
// more is sent, no question comes for it, and the program ends as Ctrl-C ends it.
TEST_F(PrintFlow, CtrlCDuringAnUploadStopsItAtOnce) {
    // Each half a few pieces long; Ctrl-C before the piece of this number (counted across both).
    const std::string half(3 * 4096, 'x');
    for (const auto& [piece, job, asked] :
         {std::tuple{0, 12, false}, std::tuple{2, 12, false}, std::tuple{5, 13, true}}) {
        events.clear();
        said.clear();
        service.reset();
        service.interruptAtPiece = piece;
        Halves halves(2, half, half);
        const int status = print(halves.halves);
        forgetInterrupt();
        const std::string at = "at piece " + std::to_string(piece);
        EXPECT_EQ(status, 130) << at << ": " << said;
        EXPECT_EQ(events.back(), "interrupted " + std::to_string(job)) << at;
        EXPECT_EQ(std::count(events.begin(), events.end(), "ask"), asked ? 1 : 0) << at;
        EXPECT_EQ(std::count(events.begin(), events.end(), "ask to cancel"), 0) << at;
        EXPECT_EQ(service.submitted.size(), asked ? 1u : 0u) << at;
        EXPECT_NE(said.find("morvane: job " + std::to_string(job) +
                            " on q was cancelled while it was being sent; nothing more is "
                            "printed\n"),
                  std::string::npos)
            << at << ": " << said;
        // Once the fronts are out, the backs can be printed alone later.
        EXPECT_EQ(said.find("morvane: to print only the backs later: morvane --print --only=even "
                            "-d q --face-down doc.prn\n") != std::string::npos,
                  asked)
            << at << ": " << said;
    }
}

// The queue stops taking jobs after the fronts are out: the even job is refused, and the user is
// told the backs are not printed, why (the destination's state asked after the refusal, else the
// service's words), and the command line that prints the backs alone later.
TEST_F(PrintFlow, AnEvenJobRefusedSaysTheBacksAreNotPrintedAndHowToPrintThemLater) {
    struct Case {
        DestinationState state;
        Stacking stacking;
        std::string document;  // as the lines show it
        std::string lines;
    };
    DestinationState rejecting;
    rejecting.accepting = false;
    rejecting.message = "closing for the night";
    rejecting.remedy = "cupsaccept";
    DestinationState paused;
    paused.paused = true;
    paused.reasons = "paused \x1b[2J";
    paused.remedy = "cupsenable";
    for (const Case& c : {
             Case{rejecting, Stacking::FaceDown, "doc.prn",
                  "morvane: the even pages are not printed on the backs: q is not accepting jobs "
                  "(closing for the night): 'cupsaccept q' lets it take them again\n"
                  "morvane: to print only the backs later: morvane --print --only=even -d q "
                  "--face-down doc.prn\n"},
             Case{paused, Stacking::FaceUp, "'my doc.prn'",
                  "morvane: the even pages are not printed on the backs: q is paused (paused "
                  "?[2J): 'cupsenable q' starts it again\n"
                  "morvane: to print only the backs later: morvane --print --only=even -d q "
                  "--face-up 'my doc.prn'\n"},
             Case{DestinationState{}, Stacking::FaceDown, "-notes.prn",
                  "morvane: the even pages are not printed on the backs: q refused them "
                  "(Destination is not accepting jobs.)\n"
                  "morvane: to print only the backs later: morvane --print --only=even -d q "
                  "--face-down ./-notes.prn\n"},
             Case{DestinationState{}, Stacking::FaceDown, "standard input",
                  "morvane: to print only the backs later: morvane --print --only=even -d q "
                  "--face-down - < DOCUMENT\n"},
         }) {
        events.clear();
        said.clear();
        service.reset();
        service.printer = c.state;
        service.refusals[1] = PrintFailure{PrintFailure::Kind::Refused,          "CUPS", "q",
                                           "Destination is not accepting jobs.", "",     0};
        Halves halves(4, "1\f3\f", "2\f4\f");
        halves.halves.document = c.document;
        halves.halves.padded = c.stacking == Stacking::FaceUp;
        EXPECT_EQ(print(halves.halves, c.stacking), 1) << said;
        EXPECT_EQ(service.submitted.size(), 1u);
        EXPECT_EQ(events.back(), "refused");
        EXPECT_NE(said.find(c.lines), std::string::npos) << said;
        EXPECT_EQ(said.find("sent to q as"), std::string::npos) << said;
    }
}

TEST_F(PrintFlow, WhatThePrinterSaysReachesTheTerminalHarmless) {
    // Pending comes first so that a waiting line is said, with the printer's state and message in
    // it.
    service.states[12] = {{JobState::Pending, ""}, {JobState::Completed, ""}};
    service.printer.paused = true;
    // ESC ] 0 ; text BEL sets a terminal's title. Each of the two control bytes becomes '?' and
    // the printable text between them stays, giving "?]0;owned?".
    service.printer.message = "paper jam \x1b]0;owned\x07";
    Halves halves(1, "1\f", "");
    EXPECT_EQ(print(halves.halves), 0);
    EXPECT_NE(said.find("waiting in the queue; the printer is paused; the printer says: paper jam "
                        "?]0;owned?\n"),
              std::string::npos)
        << said;
}

TEST(PrintRefusals, NameTheReasonAndTheCommandThatMends) {
    DestinationState rejecting;
    rejecting.accepting = false;
    rejecting.remedy = "cupsaccept";
    EXPECT_EQ(refusalOf("q", rejecting),
              "morvane: q is not accepting jobs: 'cupsaccept q' lets it take them again\n");
    DestinationState paused;
    paused.paused = true;
    paused.message = "paper jam";
    paused.remedy = "cupsenable";
    EXPECT_EQ(refusalOf("q", paused),
              "morvane: q is paused (paper jam): 'cupsenable q' starts it again\n");
    EXPECT_EQ(refusalOf("q", DestinationState{}), "");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// A run of `pages` pages split a window of sheets at a time, as the splitters do it for a printer
// that stacks face down: each page says its number, so a job's bytes tell which pages it holds.
class RunOfPages final : public RunWindows {
public:
    RunOfPages(std::uint64_t pages, Events& events) : pages_(pages), events_(events) {}
    const PrintedHalves& halvesOf(std::uint64_t first, std::uint64_t end) override {
        events_.push_back("window " + std::to_string(first) + "-" +
                          (end == kToTheEnd ? std::string("end") : std::to_string(end)));
        end = std::min(end, (pages_ + 1) / 2);
        std::string odd;
        std::string even;
        for (std::uint64_t sheet = first; sheet < end; ++sheet) {
            odd += std::to_string(2 * sheet + 1) + "\f";
            if (2 * sheet + 2 <= pages_) even += std::to_string(2 * sheet + 2) + "\f";
        }
        made_ = std::make_unique<Halves>(std::min(2 * end, pages_) - 2 * first, odd, even);
        made_->halves.taken = {pages_, pages_, false};
        made_->halves.selection.firstSheet = first;
        made_->halves.selection.endSheet = end;
        return made_->halves;
    }

private:
    std::uint64_t pages_;
    Events& events_;
    std::unique_ptr<Halves> made_;
};

class ScriptedRecord final : public RunRecord {
public:
    explicit ScriptedRecord(Events& events) : events_(events) {}
    bool kept() const override { return keeps; }
    void progressed(const RunProgress& now) override {
        events_.push_back("record " + std::to_string(now.sheetsDone) + "-" +
                          std::to_string(now.frontsUntil));
        last = now;
    }
    RunProgress last;
    void finished() override { events_.push_back("finished"); }
    bool keeps = true;

private:
    Events& events_;
};

// The events that begin with one of the words, in order.
Events picked(const Events& events, std::initializer_list<std::string_view> starts) {
    Events kept;
    for (const std::string& event : events)
        for (const std::string_view start : starts)
            if (event.starts_with(start)) {
                kept.push_back(event);
                break;
            }
    return kept;
}

class PrintRun : public PrintFlow {
protected:
    int printPages(std::uint64_t pages) {
        RunOfPages windows(pages, events);
        const std::function<void(std::string_view)> say = [this](std::string_view line) {
            said += line;
        };
        return printRun(windows, setting, service, prompt, clock, &record, say);
    }
    std::vector<std::string> bytesSent() const {
        std::vector<std::string> bytes;
        for (const auto& job : service.submitted) bytes.push_back(job.bytes);
        return bytes;
    }
    ScriptedRecord record{events};
};

// Twenty pages in batches of three sheets: four batches, each its fronts, the question to put
// them back, its backs and the question about its sheets, before the next is split; the last
// batch is the one sheet left. The record follows each step, and the end.
TEST_F(PrintRun, BatchesPrintTheirFrontsAndBacksInTurn) {
    setting.batchSheets = 3;
    EXPECT_EQ(printPages(20), 0) << said;
    EXPECT_EQ(bytesSent(),
              (std::vector<std::string>{"1\f3\f5\f", "2\f4\f6\f", "7\f9\f11\f", "8\f10\f12\f",
                                        "13\f15\f17\f", "14\f16\f18\f", "19\f", "20\f"}));
    EXPECT_EQ(picked(events, {"window", "ask", "record", "finished"}),
              (Events{"window 0-3",  "record 0-3",  "ask", "record 3-3",   "ask about sheets 1-3",
                      "window 3-6",  "record 3-6",  "ask", "record 6-6",   "ask about sheets 4-6",
                      "window 6-9",  "record 6-9",  "ask", "record 9-9",   "ask about sheets 7-9",
                      "window 9-10", "record 9-10", "ask", "record 10-10", "ask about sheets 10-10",
                      "finished"}));
    EXPECT_EQ(record.last.sheets, 10u) << "the record knows the whole run";
    ASSERT_EQ(prompt.questions.size(), 4u);
    EXPECT_NE(prompt.questions[1].find("Batch 2 of 4, sheets 4 to 6."), std::string::npos)
        << prompt.questions[1];
    EXPECT_NE(prompt.questions[3].find("Batch 4 of 4, sheet 10."), std::string::npos)
        << prompt.questions[3];
    EXPECT_NE(prompt.sheetsQuestions[1].find("(4 to 6)"), std::string::npos);
    EXPECT_NE(said.find("doc.prn: 10 sheets printed on q in 4 pairs of jobs, job 12 to 19\n"),
              std::string::npos)
        << said;
}

// Sheet 4 of 9 spoiled: sheets 4 to 9 are split again and printed front and back, with a put-back
// question that says which they are, and asked about again; the record goes back to sheet 3 (from
// 0) before the reprint.
TEST_F(PrintRun, ASpoiledSheetIsPrintedAgainWithThoseAfterIt) {
    prompt.sheetsAnswers = {{PrintPrompt::Answer::Go, 4}};
    EXPECT_EQ(printPages(18), 0) << said;
    EXPECT_EQ(bytesSent(),
              (std::vector<std::string>{"1\f3\f5\f7\f9\f11\f13\f15\f17\f",
                                        "2\f4\f6\f8\f10\f12\f14\f16\f18\f",
                                        "7\f9\f11\f13\f15\f17\f", "8\f10\f12\f14\f16\f18\f"}));
    EXPECT_EQ(picked(events, {"window", "ask", "record", "finished"}),
              (Events{"window 0-end", "record 0-9", "ask", "record 9-9", "ask about sheets 1-9",
                      "record 3-3", "window 3-9", "record 3-9", "ask", "record 9-9",
                      "ask about sheets 4-9", "finished"}));
    ASSERT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(prompt.questions[0].find("Again"), std::string::npos) << prompt.questions[0];
    EXPECT_NE(prompt.questions[1].find("Again sheets 4 to 9"), std::string::npos)
        << prompt.questions[1];
    EXPECT_NE(said.find("9 sheets printed on q as job 12, job 13, job 14 and job 15; 6 sheets of "
                        "them printed again\n"),
              std::string::npos)
        << said;
}

// Where the service holds jobs, the backs go as soon as the fronts are out and wait on the server:
// Enter releases them; q or Ctrl-C at the question cancels them, and says so.
TEST_F(PrintRun, HeldBacksAreReleasedAtEnterAndCancelledAtAStop) {
    struct Case {
        PrintPrompt::Answer answer;
        int status;
        Events steps;
    };
    for (const Case& c : {
             Case{PrintPrompt::Answer::Go,
                  0,
                  {"submit 12", "submit held 13", "ask", "release 13", "ask about sheets 1-2"}},
             Case{
                 PrintPrompt::Answer::Stop, 1, {"submit 12", "submit held 13", "ask", "cancel 13"}},
             Case{PrintPrompt::Answer::Interrupted,
                  130,
                  {"submit 12", "submit held 13", "ask", "cancel 13"}},
         }) {
        events.clear();
        said.clear();
        service.reset();
        service.holds = true;
        prompt.goOn = c.answer;
        EXPECT_EQ(printPages(4), c.status) << said;
        EXPECT_EQ(picked(events, {"submit", "ask", "release", "cancel"}), c.steps);
        EXPECT_NE(said.find("job 13 (even pages) is queued on q, held until the stack is back"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("job 13 (even pages) cancelled") != std::string::npos,
                  c.answer != PrintPrompt::Answer::Go)
            << said;
    }
}

// A service that refuses to hold a job gets the backs at Enter, as ever, and is not asked again for
// the next batch.
TEST_F(PrintRun, BacksThatCannotBeHeldAreSentAtEnter) {
    setting.batchSheets = 1;
    EXPECT_EQ(printPages(4), 0) << said;
    EXPECT_EQ(picked(events, {"submit", "ask", "release"}),
              (Events{"submit 12", "ask", "submit 13", "ask about sheets 1-1", "submit 14", "ask",
                      "submit 15", "ask about sheets 2-2"}));
    EXPECT_EQ(said.find("held"), std::string::npos) << said;
}

// A run taken up with the fronts of sheets 4 to 6 out: it begins at the question to put them back,
// prints their backs, then goes on in batches from sheet 7.
TEST_F(PrintRun, ARunTakenUpBeginsWhereItStood) {
    setting.batchSheets = 3;
    setting.from = {3, 6};
    EXPECT_EQ(printPages(20), 0) << said;
    EXPECT_EQ(bytesSent(), (std::vector<std::string>{"8\f10\f12\f", "13\f15\f17\f", "14\f16\f18\f",
                                                     "19\f", "20\f"}));
    EXPECT_EQ(picked(events, {"window", "ask", "record", "finished"}),
              (Events{"window 3-6", "ask", "record 6-6", "ask about sheets 4-6", "window 6-9",
                      "record 6-9", "ask", "record 9-9", "ask about sheets 7-9", "window 9-10",
                      "record 9-10", "ask", "record 10-10", "ask about sheets 10-10", "finished"}));
    EXPECT_EQ(prompt.questions[0].find("job"), std::string::npos) << prompt.questions[0];
    EXPECT_NE(prompt.questions[0].find("Batch 2 of 4, sheets 4 to 6."), std::string::npos)
        << prompt.questions[0];

    // Taken up with the fronts of the last sheet out, which has no back: nothing is left to send.
    events.clear();
    service.reset();
    setting.from = {9, 10};
    EXPECT_EQ(printPages(19), 0) << said;
    EXPECT_TRUE(bytesSent().empty());
    EXPECT_EQ(picked(events, {"ask", "record", "finished"}), (Events{"record 10-10", "finished"}));

    // Taken up where every sheet so far was said right, it starts with the next batch's fronts.
    events.clear();
    service.reset();
    setting.from = {6, 6};
    EXPECT_EQ(printPages(20), 0) << said;
    EXPECT_EQ(bytesSent().front(), "13\f15\f17\f");
}

// A stop leaves the record as it stands, and says how to go on: from the record when it is kept,
// else (the whole run in one batch) by printing the backs alone; once the backs are printed,
// never by printing them again.
TEST_F(PrintRun, AStopSaysHowToGoOn) {
    struct Case {
        bool kept;
        bool atTheSheets;
        std::string told;
        std::string notTold;
    };
    const std::string resume =
        "to go on later from where it stopped: morvane --print --resume doc.prn";
    const std::string backs = "morvane --print --only=even";
    for (const Case& c : {Case{true, false, resume, backs}, Case{false, false, backs, resume},
                          Case{true, true, "stopped after the backs of sheets 1 to 3", backs}}) {
        events.clear();
        said.clear();
        service.reset();
        record.keeps = c.kept;
        prompt.goOn = c.atTheSheets ? PrintPrompt::Answer::Go : PrintPrompt::Answer::Stop;
        if (c.atTheSheets) prompt.sheetsAnswers = {{PrintPrompt::Answer::Stop, std::nullopt}};
        EXPECT_EQ(printPages(6), 1) << said;
        EXPECT_NE(said.find(c.told), std::string::npos) << said;
        EXPECT_EQ(said.find(c.notTold), std::string::npos) << said;
        // Stopped after the last backs, there is nothing left to take up.
        EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), c.atTheSheets ? 1 : 0)
            << said;
    }
}

// A job lost in the printer of a run whose record is kept says how to take the run up.
TEST_F(PrintRun, AJobLostSaysHowToTakeTheRunUp) {
    for (const bool kept : {true, false}) {
        said.clear();
        service.reset();
        record.keeps = kept;
        service.states[13] = {{JobState::Aborted, "media-jam"}};
        EXPECT_EQ(printPages(6), 1) << said;
        EXPECT_NE(said.find("job 13 on q was"), std::string::npos) << said;
        EXPECT_EQ(said.find("morvane --print --resume doc.prn") != std::string::npos, kept) << said;
    }
}

// More sheets than the tray holds, in one batch: the put-back question suggests a batch of its
// size; one that fits, or a run already in batches, is not told.
TEST_F(PrintRun, ATrayTooSmallSuggestsBatches) {
    for (const auto& [capacity, batch, told] : {std::tuple{5, 0, true}, std::tuple{10, 0, false},
                                                std::tuple{5, 4, false}, std::tuple{0, 0, false}}) {
        prompt.questions.clear();
        service.reset();
        setting.trayCapacity = capacity;
        setting.batchSheets = static_cast<std::uint64_t>(batch);
        EXPECT_EQ(printPages(20), 0) << said;
        EXPECT_EQ(flat(prompt.questions[0]).find("--batch=5") != std::string::npos, told)
            << capacity << " " << batch << ": " << prompt.questions[0];
    }
}

// What the printer says changes while the job stays as it is: each change is told as it comes.
TEST_F(PrintFlow, AChangeOfWhatThePrinterSaysIsToldAsItComes) {
    Halves halves(1, "one\f", "");
    service.states[12] = {{JobState::Processing, ""},
                          {JobState::Processing, ""},
                          {JobState::Processing, ""},
                          {JobState::Completed, ""}};
    struct Made final : RunWindows {
        const PrintedHalves& made;
        explicit Made(const PrintedHalves& halves) : made(halves) {}
        const PrintedHalves& halvesOf(std::uint64_t, std::uint64_t) override { return made; }
    };
    int polls = 0;
    const std::vector<std::string> printerSays = {"media-empty-error", "media-empty-error",
                                                  "media-jam-error"};
    struct Changing final : PrintClock {
        ManualClock& clock;
        ScriptedService& service;
        const std::vector<std::string>& reasons;
        int& polls;
        Changing(ManualClock& c, ScriptedService& s, const std::vector<std::string>& r, int& p)
            : clock(c), service(s), reasons(r), polls(p) {}
        Clock::time_point now() override { return clock.now(); }
        void pause(Clock::duration length) override {
            clock.pause(length);
            ++polls;
            if (polls < static_cast<int>(reasons.size())) service.printer.reasons = reasons[polls];
        }
    } changing(clock, service, printerSays, polls);
    service.printer.reasons = printerSays[0];
    Made windows(halves.halves);
    const std::function<void(std::string_view)> say = [this](std::string_view line) {
        said += line;
    };
    EXPECT_EQ(printRun(windows, setting, service, prompt, changing, nullptr, say), 0) << said;
    const std::size_t empty = said.find("the paper tray is empty");
    const std::size_t jam = said.find("the paper is jammed");
    ASSERT_NE(empty, std::string::npos) << said;
    ASSERT_NE(jam, std::string::npos) << said;
    EXPECT_LT(empty, jam);
    EXPECT_EQ(said.find("the paper tray is empty", empty + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace morvane

#include "flow/main_sequence.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "files/file_slots.hpp"
#include "files/system_calls.hpp"
#include "flow_doubles.hpp"
#include "input/prompted_input.hpp"
#include "screen/text_screen.hpp"
#include "screen_picture.hpp"
#include "support/scripted_keyboard.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using namespace morvane::testing;

// The questions as the main sequence asks them, with the place prompted input finds the cursor.
const std::string kAskContinue =
    "ask " + cp437Bytes("Press  «───┘  To Continue") + " at 23,26 in 1 on 7";
const std::string kAskDocument =
    "ask Filename to process: (include drive path)? at 12,1 in 14 on 0";
const std::string kAskOdd = "ask Name for file to contain odd pages:? at 15,10 in 10 on 0";
const std::string kAskEven = "ask Name for file to contain even pages:? at 17,9 in 10 on 0";

// Output names are upper-cased, so the files live in a fresh directory that is made the current
// one: a temporary directory's own path would be upper-cased too.
class MainSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousDirectory_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "morvane-flow-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        fs::current_path(directory_);
    }
    void TearDown() override {
        fs::current_path(previousDirectory_);
        fs::remove_all(directory_);
    }

    // One typed line per question, in order, each ended with Enter.
    void typeLines(std::initializer_list<std::string_view> lines) {
        for (const std::string_view line : lines) {
            keyboard.typeLater(line);
            keyboard.typeLater(Key{13, 0});
        }
    }

    ProgramEnd run() {
        try {
            mainSequence(services);
        } catch (const ProgramEnd& end) {
            return end;
        }
    }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::optional<std::string> fileBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> filesPresent() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    FlowLog log;
    TextScreen screen;
    ScriptedKeyboard keyboard;
    RecordingTunes tunes{log, screen};
    PromptedInput prompted{screen, keyboard, tunes};
    RecordingAnswers answers{prompted, screen, log};
    // The file each close let go of, in the order of the closes; the slots' descriptors are
    // named until the slots are gone, the closes at their destruction included.
    std::vector<std::string> closedFiles;
    std::map<int, std::string> openFiles_;
    FileSlots slots{callsThatRecordCloses()};
    std::vector<TextScreen> busyScreens;
    // The screen at each frame asked for outright, and how far the document had been read.
    std::vector<std::pair<TextScreen, std::int64_t>> framedScreens;
    MainSequenceServices services{
        screen,
        answers,
        tunes,
        slots,
        [this] { framedScreens.emplace_back(screen, slots.isOpen(1) ? slots.position(1) : -1); },
        [this] { busyScreens.push_back(screen); }};

private:
    SystemCalls callsThatRecordCloses() {
        SystemCalls calls = realSystemCalls();
        calls.open = [this, real = calls.open](const char* path, int flags, mode_t mode) {
            const int fd = real(path, flags, mode);
            if (fd >= 0) openFiles_[fd] = path;
            return fd;
        };
        calls.close = [this, real = calls.close](int fd) {
            closedFiles.push_back(openFiles_[fd]);
            return real(fd);
        };
        return calls;
    }

    fs::path previousDirectory_;
    fs::path directory_;
};

TEST_F(MainSequenceTest, RunFromTheFirstClearToTheFarewell) {
    writeFile("report.prn", "one\fTWO\fthree");
    typeLines({"whatever", "report.prn", "odd.prn", "even.prn"});
    // Keys typed while the title screen shows must not reach the document question.
    answers.afterAnswer = [this] {
        if (log.back() == kAskContinue) keyboard.typeAhead("x\r");
    };

    const ProgramEnd end = run();

    EXPECT_EQ(end.way(), ProgramEnd::Way::Normal);
    EXPECT_EQ(log, (FlowLog{"first tune", kAskContinue, "poll 120", "poll 13", "poll none",
                            "second tune", kAskDocument, kAskOdd, kAskEven}));
    EXPECT_EQ(fileBytes("ODD.PRN"), "one\fthree");
    EXPECT_EQ(fileBytes("EVEN.PRN"), "TWO\f");
    EXPECT_EQ(fileBytes("report.prn"), "one\fTWO\fthree");
    EXPECT_EQ(filesPresent(), (std::set<std::string>{"report.prn", "ODD.PRN", "EVEN.PRN"}));
    EXPECT_FALSE(slots.isOpen(1) || slots.isOpen(2) || slots.isOpen(3));
    // Closed after the split in slot order: the document, then the odd and the even file.
    EXPECT_EQ(closedFiles, (std::vector<std::string>{"report.prn", "ODD.PRN", "EVEN.PRN"}));

    // The first tune plays over a blank screen; the second still over the title screen.
    ASSERT_EQ(tunes.screens.size(), 2u);
    EXPECT_TRUE(showsPicture(tunes.screens[0], {}, {}, {{' ', 7, 0}}));
    EXPECT_EQ(trimmedRow(tunes.screens[1], 6),
              cp437Bytes("         ║                  --==**( MORVANE )**==--                 ║"));
    EXPECT_EQ(cellText(tunes.screens[1], 23, 26, 25), cp437Bytes("Press  «───┘  To Continue"));

    // The progress screen is sent to the terminal before the document's first read.
    ASSERT_EQ(framedScreens.size(), 1u);
    EXPECT_EQ(framedScreens[0].second, 0);
    EXPECT_EQ(trimmedRow(framedScreens[0].first, 7),
              std::string(24, ' ') + "Processing - report.prn");

    // The document's name is shown as typed, the odd name upper-cased.
    ASSERT_FALSE(busyScreens.empty());
    EXPECT_EQ(trimmedRow(busyScreens.front(), 1), "    MORVANE v1.1");
    EXPECT_EQ(trimmedRow(busyScreens.front(), 7), std::string(24, ' ') + "Processing - report.prn");

    PictureRows glyphs{};
    glyphs[0] = "         Thanks for using  -=*(MORVANE)*=-  from: TARNWICK";
    PictureRows shades{};
    shades[0] = "         RRRRRRRRRRRRRRRRRCCCCCCCCCCCCCCCCCRRRRRRRRRRRRRRR";
    // Two page breaks leave the colours of the progress rows, 11 on 0, for the farewell's clear.
    EXPECT_TRUE(showsPicture(screen, glyphs, shades, {{' ', 11, 0}, {'R', 12, 0}, {'C', 11, 0}}));
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
}

struct NamesCase {
    const char* name;
    std::optional<std::string> document;  // none: the document does not exist yet
    std::string typedDocument;
    std::string typedOdd;
    std::string typedEven;
    std::string oddFile;
    std::string evenFile;
    std::string oddBytes;
    std::string evenBytes;
};

void PrintTo(const NamesCase& test, std::ostream* out) { *out << test.name; }

class NamesTest : public MainSequenceTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(NamesTest, OutputsAreNamedByTheUpperCasedAnswers) {
    const NamesCase& test = GetParam();
    if (test.document) writeFile(test.typedDocument, *test.document);
    typeLines({"", test.typedDocument, test.typedOdd, test.typedEven});

    EXPECT_EQ(run().way(), ProgramEnd::Way::Normal);

    EXPECT_EQ(fileBytes(test.typedDocument), test.document.value_or(""));
    EXPECT_EQ(fileBytes(test.oddFile), test.oddBytes);
    EXPECT_EQ(fileBytes(test.evenFile), test.evenBytes);
    EXPECT_EQ(filesPresent(),
              (std::set<std::string>{test.typedDocument, test.oddFile, test.evenFile}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TypedNames, NamesTest,
    ::testing::Values(
        NamesCase{"MixedCase", "a\fb\fc\fd", "Doc.Txt", "Odd-Pages.1", "eVeN", "ODD-PAGES.1",
                  "EVEN", "a\fc\f", "b\fd"},
        // NONE is a command only as the document's name.
        NamesCase{"NoneAsOutputName", "a\fb", "doc", "none", "Even", "NONE", "EVEN", "a\f", "b"},
        // Code page 437's é (130) is no a-to-z letter; the file system sees it in UTF-8.
        NamesCase{"AccentedLettersKept", "a\fb", "doc", "r\x82sum\x82", "even",
                  "R\xC3\xA9SUM\xC3\xA9", "EVEN", "a\f", "b"},
        NamesCase{"MissingDocumentCreatedEmpty", std::nullopt, "new.prn", "odd", "even", "ODD",
                  "EVEN", "", ""}),
    [](const ::testing::TestParamInfo<NamesCase>& test) { return std::string(test.param.name); });
// clang-format on

class NoneTest : public MainSequenceTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NoneTest, NoneAsTheDocumentEndsAtOnce) {
    typeLines({"", GetParam(), "odd", "even"});

    EXPECT_EQ(run().way(), ProgramEnd::Way::Normal);

    EXPECT_EQ(log, (FlowLog{"first tune", kAskContinue, "poll none", "second tune", kAskDocument}));
    EXPECT_TRUE(filesPresent().empty());
    EXPECT_FALSE(slots.isOpen(1));
    // The request screen stays as drawn, in the document prompt's colours.
    EXPECT_EQ(trimmedRow(screen, 1), " MORVANE  v1.1  By TARNWICK");
    EXPECT_EQ(trimmedRow(screen, 12).substr(0, 43), "Filename to process: (include drive path)? ");
    EXPECT_EQ(screen.foreground(), 14);
    EXPECT_EQ(screen.background(), 0);
}

// Blanks around the word and one pair of quotes are gone before the word is compared.
// clang-format off
INSTANTIATE_TEST_SUITE_P(AnyLetterCase, NoneTest,
                         ::testing::Values("NONE", "none", "NoNe", "nONE", "   none  ", "\"None\"",
                                           "  \"NONE\"  "));
// clang-format on

class NotNoneTest : public MainSequenceTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NotNoneTest, AnythingElseIsADocumentName) {
    typeLines({"", GetParam(), "o", "e"});

    EXPECT_EQ(run().way(), ProgramEnd::Way::Normal);

    EXPECT_EQ(log.back(), kAskEven);
    // The document's name is taken as typed, never upper-cased.
    EXPECT_EQ(filesPresent(), (std::set<std::string>{GetParam(), "O", "E"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CloseToNone, NotNoneTest,
                         ::testing::Values("NONE.", "none.", "NONE1", "NONES", "NON", "XNONE"));
// clang-format on

struct OpenFailureCase {
    const char* name;
    std::string typedDocument;
    std::string typedOdd;
    std::string typedEven;
    std::uint16_t code;
    Place place;
    int slotsOpen;  // slots 1 to slotsOpen were opened before the failing one
};

void PrintTo(const OpenFailureCase& test, std::ostream* out) { *out << test.name; }

class OpenFailureTest : public MainSequenceTest,
                        public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, FailedOpenIsReportedWhereTheEvenAnswerLeftTheCursor) {
    const OpenFailureCase& test = GetParam();
    typeLines({"", test.typedDocument, test.typedOdd, test.typedEven});

    const ProgramEnd end = run();

    EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
    EXPECT_EQ(end.code(), test.code);
    EXPECT_EQ(end.where(),
              (StatementLocation{kProgramSegment, static_cast<std::uint16_t>(test.place)}));
    // An empty document name is no NONE: all three questions are asked.
    EXPECT_EQ(log.back(), kAskEven);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(slots.isOpen(slot), slot <= test.slotsOpen) << slot;
    }
    EXPECT_EQ(screen.cursorRow(), 18);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.foreground(), 15);
    EXPECT_EQ(screen.background(), 0);
    // A document created by its opening stays.
    if (test.slotsOpen >= 1) {
        EXPECT_EQ(fileBytes(test.typedDocument), "");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ThreeOpenings, OpenFailureTest,
    ::testing::Values(OpenFailureCase{"EmptyDocument", "", "odd", "even", 52, Place::OpenDocument,
                                      0},
                      OpenFailureCase{"EmptyOdd", "doc", "", "even", 52, Place::OpenOdd, 1},
                      OpenFailureCase{"EmptyEven", "doc", "odd", "", 52, Place::OpenEven, 2},
                      OpenFailureCase{"OddInMissingDirectory", "doc", "nowhere/odd", "even", 76,
                                      Place::OpenOdd, 1}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& test) {
        return std::string(test.param.name);
    });
// clang-format on

struct TuneFailureCase {
    const char* name;
    std::string tune;
    Place place;
    FlowLog log;
};

void PrintTo(const TuneFailureCase& test, std::ostream* out) { *out << test.name; }

class TuneFailureTest : public MainSequenceTest,
                        public ::testing::WithParamInterface<TuneFailureCase> {};

TEST_P(TuneFailureTest, FaultyTuneEndsTheRunAtItsOwnPlace) {
    const TuneFailureCase& test = GetParam();
    tunes.failOn = test.tune;
    tunes.failWith = 5;
    typeLines({"", "doc", "odd", "even"});

    const ProgramEnd end = run();

    EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
    EXPECT_EQ(end.code(), 5);
    EXPECT_EQ(end.where().offset, static_cast<std::uint16_t>(test.place));
    EXPECT_EQ(log, test.log);
    EXPECT_TRUE(filesPresent().empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TwoTunes, TuneFailureTest,
    ::testing::Values(TuneFailureCase{"First", "first tune", Place::FirstTune, {"first tune"}},
                      TuneFailureCase{"Second",
                                      "second tune",
                                      Place::SecondTune,
                                      {"first tune", kAskContinue, "poll none", "second tune"}}),
    [](const ::testing::TestParamInfo<TuneFailureCase>& test) {
        return std::string(test.param.name);
    });
// clang-format on

// A named pipe opens but cannot be written at a position, so the split fails on its first byte
// for it, after the page before has gone to the odd file and its page break has been shown.
TEST_F(MainSequenceTest, ErrorDuringTheSplitIsReportedBelowTheProgressRowsWithNothingCut) {
    writeFile("doc", "one\ftwo");
    writeFile("ODD", "old odd file contents");
    ASSERT_EQ(::mkfifo("EVEN", 0600), 0);
    typeLines({"", "doc", "odd", "even"});

    const ProgramEnd end = run();

    EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
    EXPECT_EQ(end.code(), 63);
    EXPECT_EQ(end.where().offset, static_cast<std::uint16_t>(Place::SplitWriteEven));
    EXPECT_EQ(screen.cursorRow(), 12);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.foreground(), 11);
    EXPECT_EQ(screen.background(), 0);
    EXPECT_EQ(trimmedRow(screen, 10), std::string(24, ' ') + "Output to - EVEN");
    EXPECT_EQ(trimmedRow(screen, 11), std::string(24, ' ') + "Now writing page #  1");
    // The files stay open for the end steps to close, and the odd file is not cut.
    EXPECT_TRUE(slots.isOpen(1) && slots.isOpen(2) && slots.isOpen(3));
    EXPECT_EQ(fileBytes("ODD"), "one\fodd file contents");
    EXPECT_EQ(fileBytes("doc"), "one\ftwo");
}

TEST_F(MainSequenceTest, InputThatRunsOutAtTheKeyFlushEndsBeforeTheSecondTune) {
    typeLines({""});
    keyboard.endsWithEndOfInput(true);

    const ProgramEnd end = run();

    EXPECT_EQ(end.way(), ProgramEnd::Way::Normal);
    EXPECT_EQ(end.where().offset, static_cast<std::uint16_t>(Place::KeyFlush));
    EXPECT_EQ(log, (FlowLog{"first tune", kAskContinue}));
    EXPECT_TRUE(filesPresent().empty());
}

}  // namespace
}  // namespace morvane

/*
 * Feeds argument lists to readCommandLine and checks the request that comes back: its kind, the
 * fields that belong to that kind, or the complaint for a misuse. The helper read turns a list of
 * strings into the argc and argv that a main function gets. A table of RequestCase rows drives one
 * parameterized test for plain splits, help, version and many refusals; the later tests loop over
 * tables of their own for printing, setup, long jobs and resuming. Many command lines are read in
 * one process, so the reader must start afresh at each call, which the last test checks directly.
 */
#include "cli/command_request.hpp"
#include "support/case_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

// The list is taken by value because it is changed here and its characters are handed out as
// writable. The strings end when this returns, so a request that kept pointers into argv would
// dangle by the time a test looks at it.
CommandRequest read(std::vector<std::string> arguments) {
    // The program name goes in first, as argv[0], and before any pointer is taken: inserting later
    // could move the strings and leave the pointers in argv stale.
    arguments.insert(arguments.begin(), "morvane");
    std::vector<char*> argv;
    // The loop needs a reference, not a copy: a pointer into a copy would dangle after its turn.
    // data() gives writable, null-terminated characters, which the char* elements of argv require.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // C promises main a null pointer at argv[argc]. It is not counted: argc comes from arguments,
    // so {"d", "o", "e"} gives argc 4 and an argv of five elements.
    argv.push_back(nullptr);
    return readCommandLine(static_cast<int>(arguments.size()), argv.data());
}

using Kind = CommandRequest::Kind;

// Builds the split a row expects. It sets just the fields the parameterized test compares; the
// others keep their defaults and are checked by the later tests. The three flags stand side by
// side in the order quiet, reverseEven, pad, and the compiler will not notice if a row swaps them.
SplitRequest splitOf(std::string document, std::string odd, std::string even, bool quiet,
                     bool reverseEven, bool pad, std::optional<DocumentFormat> format) {
    SplitRequest split;
    split.document = std::move(document);
    split.odd = std::move(odd);
    split.even = std::move(even);
    split.quiet = quiet;
    split.reverseEven = reverseEven;
    split.pad = pad;
    split.format = format;
    return split;
}

// One command line and what must come of it. The rows are written as plain braced lists, so the
// order of these fields is the order of the values in each row, and a new field belongs at the end
// or in all the rows.
struct RequestCase {
    // Names the case in failure output, and should differ from row to row: GoogleTest wants the
    // names of a parameterized suite's tests to be unique.
    const char* title;
    std::vector<std::string> arguments;
    Kind kind;
    SplitRequest split;  // for Kind::Split
    // The text without the program's name in front and without a newline, as the reader returns
    // it.
    std::string complaint;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RequestCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.title; }

// The rows also fix which of several things wins. Arguments count from left to right: -h before
// --bogus is a request for help, while --bogus before --help is a misuse. Of two formats the later
// one holds, so postscript followed by formfeed gives FormFeed, and auto after pdf takes the
// choice back to none. The refusals of option pairs, such as --face-up with --face-down, come
// whichever is given first.
std::vector<RequestCase> requestCases() {
    // A long option may be cut short as long as its beginning fits one option, so --rev stands for
    // --reverse-even and --qu for --quiet. After -- everything is a name, even -q. Names are
    // quoted in complaints the way a shell would take them: it's becomes 'it'\''s', closing the
    // quotes, adding an escaped quote and opening them again. A complaint about missing names
    // lists just those still lacking, so one name given leaves ODD EVEN.
    return {
        {"three names",
         {"d", "o", "e"},
         Kind::Split,
         splitOf("d", "o", "e", false, false, false, std::nullopt),
         ""},
        {"options anywhere, bundled",
         {"d", "-q", "o", "--reverse-even", "e", "--pad"},
         Kind::Split,
         splitOf("d", "o", "e", true, true, true, std::nullopt),
         ""},
        {"long options by their beginning",
         {"--rev", "--pad", "--qu", "d", "o", "e"},
         Kind::Split,
         splitOf("d", "o", "e", true, true, true, std::nullopt),
         ""},
        {"names after -- that look like options",
         {"--", "-", "-q", "--pad"},
         Kind::Split,
         splitOf("-", "-q", "--pad", false, false, false, std::nullopt),
         ""},
        {"standard input as the document",
         {"-", "o", "e"},
         Kind::Split,
         splitOf("-", "o", "e", false, false, false, std::nullopt),
         ""},
        {"a format by its name",
         {"--format=pdf", "d", "o", "e"},
         Kind::Split,
         splitOf("d", "o", "e", false, false, false, DocumentFormat::Pdf),
         ""},
        {"a format as the next argument, the last one given counting",
         {"--format", "postscript", "d", "o", "e", "--format=formfeed"},
         Kind::Split,
         splitOf("d", "o", "e", false, false, false, DocumentFormat::FormFeed),
         ""},
        {"auto leaves the format to the document",
         {"--format=pdf", "--format=auto", "d", "o", "e"},
         Kind::Split,
         splitOf("d", "o", "e", false, false, false, std::nullopt),
         ""},
        {"an unknown format",
         {"--format=odt", "d", "o", "e"},
         Kind::Misuse,
         {},
         "unknown format 'odt': give auto, formfeed, pdf or postscript"},
        {"a format missing",
         {"d", "o", "e", "--format"},
         Kind::Misuse,
         {},
         "option '--format' needs a format: auto, formfeed, pdf or postscript"},
        {"print takes one name",
         {"--print", "d", "o"},
         Kind::Misuse,
         {},
         "--print takes one name, the document: 'o' is one too many"},
        {"print needs the document", {"--print", "-d", "q"}, Kind::Misuse, {}, "missing DOCUMENT"},
        {"a destination without print",
         {"-d", "q", "d", "o", "e"},
         Kind::Misuse,
         {},
         "-d names a printer for --print"},
        {"stacking without print",
         {"--face-up", "d", "o", "e"},
         Kind::Misuse,
         {},
         "--face-up and --face-down are for --print; files take --reverse-even and --pad"},
        {"an order of the even pages besides the stacking",
         {"--print", "--reverse-even", "doc"},
         Kind::Misuse,
         {},
         "--print takes no --reverse-even: give --face-up for a printer that stacks face up, "
         "and the even pages come last to first"},
        {"an order of the even pages with padding, by its beginning",
         {"--pad", "--rev", "--print", "doc"},
         Kind::Misuse,
         {},
         "--print takes no --reverse-even: give --face-up for a printer that stacks face up, "
         "and the even pages come last to first"},
        {"both stackings",
         {"--print", "--face-up", "doc", "--face-down"},
         Kind::Misuse,
         {},
         "--face-up and --face-down cannot both be given: the printer stacks one way"},
        {"one half without print",
         {"--only=even", "d", "o", "e"},
         Kind::Misuse,
         {},
         "--only is for --print"},
        {"a dry run without print",
         {"--dry-run", "d", "o", "e"},
         Kind::Misuse,
         {},
         "--dry-run is for --print"},
        {"raw bytes without print",
         {"--raw", "d", "o", "e"},
         Kind::Misuse,
         {},
         "--raw is for --print"},
        {"a half of no name",
         {"--print", "--only=backs", "doc"},
         Kind::Misuse,
         {},
         "unknown half 'backs' for --only: give odd or even"},
        {"a half missing",
         {"--print", "doc", "--only"},
         Kind::Misuse,
         {},
         "option '--only' needs a half: odd or even"},
        {"turned backs without print or setup",
         {"--rotate-backs", "d", "o", "e"},
         Kind::Misuse,
         {},
         "--rotate-backs is for --print and --setup"},
        {"a binding without print",
         {"--binding=long", "d", "o", "e"},
         Kind::Misuse,
         {},
         "--binding is for --print"},
        {"a binding of no name",
         {"--print", "--binding=diagonal", "doc"},
         Kind::Misuse,
         {},
         "unknown binding 'diagonal' for --binding: give long or short"},
        {"a binding missing",
         {"--print", "doc", "--binding"},
         Kind::Misuse,
         {},
         "option '--binding' needs an edge: long or short"},
        {"setup given a document",
         {"--setup", "-d", "office", "doc.pdf"},
         Kind::Misuse,
         {},
         "--setup takes no DOCUMENT: 'doc.pdf' is one too many"},
        {"setup and print at once",
         {"--setup", "--print", "doc"},
         Kind::Misuse,
         {},
         "--setup and --print cannot both be given: --setup prints its own test sheet"},
        {"setup with an empty destination",
         {"--setup", "-d", ""},
         Kind::Misuse,
         {},
         "option -d needs a destination"},
        {"setup with an option that shapes a document",
         {"--setup", "--dry-run"},
         Kind::Misuse,
         {},
         "--setup takes only -d, --face-up, --face-down, --rotate-backs, --show and --forget"},
        {"setup with a binding",
         {"--setup", "--binding=short"},
         Kind::Misuse,
         {},
         "--setup takes only -d, --face-up, --face-down, --rotate-backs, --show and --forget"},
        {"setup with an automatic format",
         {"--setup", "--format=auto"},
         Kind::Misuse,
         {},
         "--setup takes only -d, --face-up, --face-down, --rotate-backs, --show and --forget"},
        {"show and forget at once",
         {"--setup", "--show", "--forget"},
         Kind::Misuse,
         {},
         "--show and --forget cannot both be given"},
        {"setup with both stackings",
         {"--setup", "--face-down", "--face-up"},
         Kind::Misuse,
         {},
         "--face-up and --face-down cannot both be given: the printer stacks one way"},
        {"show with a stacking",
         {"--setup", "--show", "--face-up"},
         Kind::Misuse,
         {},
         "--show takes no --face-up, --face-down or --rotate-backs"},
        {"forget with turned backs",
         {"--rotate-backs", "--setup", "--forget"},
         Kind::Misuse,
         {},
         "--forget takes no --face-up, --face-down or --rotate-backs"},
        {"show without setup",
         {"--show", "-d", "office"},
         Kind::Misuse,
         {},
         "--show and --forget are for --setup"},
        {"forget with print",
         {"--print", "--forget", "doc"},
         Kind::Misuse,
         {},
         "--show and --forget are for --setup"},
        {"help before anything wrong", {"-h", "--bogus"}, Kind::Help, {}, ""},
        {"help among names", {"d", "--help", "o"}, Kind::Help, {}, ""},
        {"version", {"-V"}, Kind::Version, {}, ""},
        {"unknown option first",
         {"--bogus", "--help"},
         Kind::Misuse,
         {},
         "unknown option '--bogus'"},
        {"unknown short option in a bundle",
         {"-qx", "d", "o", "e"},
         Kind::Misuse,
         {},
         "unknown option -- 'x'"},
        {"value given to an option",
         {"--quiet=1", "d", "o", "e"},
         Kind::Misuse,
         {},
         "option '--quiet' takes no value"},
        {"no names", {}, Kind::Misuse, {}, "missing DOCUMENT ODD EVEN"},
        {"one name", {"d"}, Kind::Misuse, {}, "missing ODD EVEN"},
        {"too many names", {"d", "o", "e", "x", "y"}, Kind::Misuse, {}, "one name too many: 'x'"},
        {"too many names, one with a quote",
         {"d", "o", "e", "it's"},
         Kind::Misuse,
         {},
         "one name too many: 'it'\\''s'"},
        {"standard input as the even file",
         {"d", "o", "-"},
         Kind::Misuse,
         {},
         "EVEN cannot be '-': only the document is read from standard input"},
        {"a lone -- is no name", {"d", "o", "--"}, Kind::Misuse, {}, "missing EVEN"},
    };
}

// Empty on purpose: it ties the suite to RequestCase as its parameter type. The plain TESTs below
// share its name but not this fixture, since the parameterized cases run under
// Cases/CommandRequests.
class CommandRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CommandRequests, AreReadAsGnuProgramsReadThem) {
    const RequestCase& c = GetParam();
    const CommandRequest request = read(c.arguments);
    // Stops the case at a wrong kind, as the fields compared below would then mean nothing. The
    // complaint is printed with it, because a split refused by mistake says there what the reader
    // objected to.
    ASSERT_EQ(request.kind, c.kind) << request.complaint;
    // Compared for every kind, so a request that is accepted but still carries a complaint fails
    // too.
    EXPECT_EQ(request.complaint, c.complaint);
    // Rows of the other kinds leave their split as {}, which is a filler and not an expectation.
    if (c.kind != Kind::Split) return;
    EXPECT_EQ(request.split.document, c.split.document);
    EXPECT_EQ(request.split.odd, c.split.odd);
    EXPECT_EQ(request.split.even, c.split.even);
    EXPECT_EQ(request.split.quiet, c.split.quiet);
    EXPECT_EQ(request.split.reverseEven, c.split.reverseEven);
    EXPECT_EQ(request.split.pad, c.split.pad);
    EXPECT_EQ(request.split.format, c.split.format);
}

// The table is built when GoogleTest registers the cases, before any test body runs. ByTitle
// supplies the name of each case in place of the default running number.
INSTANTIATE_TEST_SUITE_P(Cases, CommandRequests, ::testing::ValuesIn(requestCases()),
                         testing::ByTitle{});

TEST(CommandRequests, PrintTakesItsDestinationAndStacking) {
    // The value is joined to its short option here: -dq means -d with q, not the two options -d
    // and -q.
    const CommandRequest request = read({"--print", "-dq", "--face-up", "doc"});
    ASSERT_EQ(request.kind, Kind::Print) << request.complaint;
    EXPECT_EQ(request.split.document, "doc");
    EXPECT_EQ(request.split.destination, std::optional<std::string>("q"));
    EXPECT_EQ(request.split.stacking, Stacking::FaceUp);
    const CommandRequest plain = read({"--print", "doc"});
    ASSERT_EQ(plain.kind, Kind::Print);
    EXPECT_EQ(plain.split.destination, std::nullopt);
    // Face down is what --print assumes when no stacking is given. Setup differs: there a stacking
    // not given stays empty, as the setup test below shows.
    EXPECT_EQ(plain.split.stacking, Stacking::FaceDown);
}

// What --print is asked to do besides the document: the stacking, a half alone, a dry run.
TEST(CommandRequests, PrintTakesAHalfAloneAndADryRun) {
    // Both ways of giving a value are covered, --only=odd and --only even, and of two halves the
    // later one counts. Repeating --face-up is accepted, since it contradicts nothing, whereas
    // --face-up with --face-down is refused in the table above.
    struct Case {
        std::vector<std::string> arguments;
        Stacking stacking;
        std::optional<PrintHalf> only;
        bool dryRun;
        bool pad;
        // Defaulted so that just the row for --raw has to give it; the rows before it stop at pad.
        bool raw = false;
    };
    // Each row spells out Case because a bare braced list gives the loop no type to deduce. The
    // list itself lives until the loop ends, so the reference stays valid.
    for (const Case& c : {
             Case{{"--print", "doc"}, Stacking::FaceDown, std::nullopt, false, false},
             Case{{"--print", "--only=odd", "doc"},
                  Stacking::FaceDown,
                  PrintHalf::Odd,
                  false,
                  false},
             Case{{"--print", "--face-up", "--only", "even", "doc"},
                  Stacking::FaceUp,
                  PrintHalf::Even,
                  false,
                  false},
             Case{{"--print", "--only=odd", "--only=even", "doc"},
                  Stacking::FaceDown,
                  PrintHalf::Even,
                  false,
                  false},
             Case{{"--dry", "--print", "--pad", "doc"},
                  Stacking::FaceDown,
                  std::nullopt,
                  true,
                  true},
             Case{{"--print", "--face-up", "--face-up", "doc"},
                  Stacking::FaceUp,
                  std::nullopt,
                  false,
                  false},
             Case{
                 {"--print", "--raw", "doc"}, Stacking::FaceDown, std::nullopt, false, false, true},
         }) {
        const CommandRequest request = read(c.arguments);
        ASSERT_EQ(request.kind, Kind::Print) << request.complaint;
        // The second argument labels the failing row. Each row here has at least two, and a row
        // with --print alone would read past the end of the list.
        EXPECT_EQ(request.split.stacking, c.stacking) << c.arguments[1];
        EXPECT_EQ(request.split.only, c.only) << c.arguments[1];
        EXPECT_EQ(request.split.dryRun, c.dryRun) << c.arguments[1];
        EXPECT_EQ(request.split.pad, c.pad) << c.arguments[1];
        EXPECT_EQ(request.split.raw, c.raw) << c.arguments[1];
        // Stays false even for the rows with --face-up: the request records the stacking itself,
        // and --print refuses --reverse-even, so the two never reach the caller mixed.
        EXPECT_FALSE(request.split.reverseEven);
    }
}

TEST(CommandRequests, PrintTakesTurnedBacksAndABinding) {
    struct Case {
        std::vector<std::string> arguments;
        bool rotateBacks;
        // Empty when no binding is given, rather than long, so that the shape of the pages can
        // decide later: bindingOf then takes the long edge for upright pages and the short one for
        // wide ones.
        std::optional<Binding> binding;
    };
    // The flag and the binding are recorded separately and neither alters the other:
    // --binding=short leaves rotateBacks false, although a short edge does change whether the
    // backs end up turned. That is worked out afterwards by backsTurned. Here --rot is enough for
    // --rotate-backs, and the later of two bindings holds.
    for (const Case& c : {
             Case{{"--print", "doc"}, false, std::nullopt},
             Case{{"--print", "--rotate-backs", "doc"}, true, std::nullopt},
             Case{{"--print", "--binding=short", "doc"}, false, Binding::Short},
             Case{{"--print", "--binding", "long", "--rot", "doc"}, true, Binding::Long},
             Case{{"--print", "--binding=long", "--binding=short", "doc"}, false, Binding::Short},
         }) {
        const CommandRequest request = read(c.arguments);
        ASSERT_EQ(request.kind, Kind::Print) << request.complaint;
        EXPECT_EQ(request.split.document, "doc");
        EXPECT_EQ(request.split.rotateBacks, c.rotateBacks) << c.arguments[1];
        EXPECT_EQ(request.split.binding, c.binding) << c.arguments[1];
    }
}

// What --setup is asked to do: learn (from a test sheet, or from the options given), show,
// forget, for the destination named or the default one.
TEST(CommandRequests, SetupTakesAnActionADestinationAndTheAnswersGiven) {
    using Action = SetupRequest::Action;
    // The action is Learn unless --show or --forget is given, and an empty destination stands for
    // the default printer.
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::optional<std::string> destination;
        // Optional, unlike the stacking of a print request: setup has to tell an answer given on
        // the command line from one not given. --rotate-backs alone therefore leaves this empty
        // and does not pass for face down.
        std::optional<Stacking> stacking;
        bool rotateBacks;
    };
    // The order of the options does not matter: -doffice before --setup is the same as after it,
    // and --sh, short for --show, may come first. A destination such as a#b is passed on
    // unchanged.
    for (const Case& c : {
             Case{{"--setup"}, Action::Learn, std::nullopt, std::nullopt, false},
             Case{{"--setup", "-d", "office"}, Action::Learn, "office", std::nullopt, false},
             Case{{"-doffice", "--setup", "--face-up"},
                  Action::Learn,
                  "office",
                  Stacking::FaceUp,
                  false},
             Case{{"--setup", "--face-down", "--rotate-backs"},
                  Action::Learn,
                  std::nullopt,
                  Stacking::FaceDown,
                  true},
             Case{{"--setup", "--rotate-backs"}, Action::Learn, std::nullopt, std::nullopt, true},
             Case{{"--setup", "--show"}, Action::Show, std::nullopt, std::nullopt, false},
             Case{{"--sh", "--setup", "-d", "a#b"}, Action::Show, "a#b", std::nullopt, false},
             Case{{"--setup", "--forget", "-d", "office"},
                  Action::Forget,
                  "office",
                  std::nullopt,
                  false},
         }) {
        const CommandRequest request = read(c.arguments);
        ASSERT_EQ(request.kind, Kind::Setup) << request.complaint;
        // Labelled by the first argument, not the second as in the tests for printing, because the
        // first row has just --setup and index 1 would be out of bounds.
        EXPECT_EQ(request.setup.action, c.action) << c.arguments[0];
        EXPECT_EQ(request.setup.destination, c.destination) << c.arguments[0];
        EXPECT_EQ(request.setup.stacking, c.stacking) << c.arguments[0];
        EXPECT_EQ(request.setup.rotateBacks, c.rotateBacks) << c.arguments[0];
    }
}

// The options of long jobs as they are read: the pages, the copies, the batches, the sheet
// numbers and the job options, which the plain command line takes too where they shape a split.
TEST(CommandRequests, PrintTakesPagesCopiesBatchesAndJobOptions) {
    // What each row expects of a long job. Copies start at 1 and not 0, and 0 for batchSheets
    // means no batches were asked for; it cannot be confused with a value given, since --batch=0
    // is refused.
    struct Case {
        std::vector<std::string> arguments;
        Kind kind;
        // Both ends belong to a range. From 1-4,7,9- come {1, 4}, then {7, 7} for the single page,
        // then {9, kToTheEnd} for the range left open.
        std::vector<PageRange> ranges;
        std::uint32_t copies;
        std::uint64_t batchSheets;
        bool numberSheets;
        // One entry for each option, in the order given. The words of one -o are split at spaces,
        // and the two spaces after media=A5 yield no empty entry between the options.
        std::vector<std::string> jobOptions;
    };
    // The last row has no --print: pages, copies and sheet numbers shape a split into files as
    // well, so its kind is Split. Its names d, o and e are still read as the three files. Values
    // given twice follow the usual rule, so --copies=2 --copies=5 gives 5.
    for (const Case& c : {
             Case{{"--print", "doc"}, Kind::Print, {}, 1, 0, false, {}},
             Case{{"--print", "--pages=1-4,7,9-", "doc"},
                  Kind::Print,
                  {{1, 4}, {7, 7}, {9, kToTheEnd}},
                  1,
                  0,
                  false,
                  {}},
             Case{{"--print", "-n", "3", "--batch", "250", "--number-sheets", "doc"},
                  Kind::Print,
                  {},
                  3,
                  250,
                  true,
                  {}},
             Case{{"--print", "--copies=2", "--copies=5", "doc"}, Kind::Print, {}, 5, 0, false, {}},
             // As lp takes them: several in one -o, apart by spaces, and a name alone.
             Case{{"--print", "-o", "media=A5  print-quality=5", "-olandscape", "doc"},
                  Kind::Print,
                  {},
                  1,
                  0,
                  false,
                  {"media=A5", "print-quality=5", "landscape"}},
             Case{{"--pages", "2-3", "-n2", "--number-sheets", "d", "o", "e"},
                  Kind::Split,
                  {{2, 3}},
                  2,
                  0,
                  true,
                  {}},
         }) {
        const CommandRequest request = read(c.arguments);
        ASSERT_EQ(request.kind, c.kind) << c.arguments[1] << ": " << request.complaint;
        EXPECT_EQ(request.split.selection.ranges, c.ranges) << c.arguments[1];
        EXPECT_EQ(request.split.selection.copies, c.copies) << c.arguments[1];
        // No option in these rows narrows the sheets, not even --batch 250, so the selection must
        // run from sheet 0 to the end. The batch size is carried apart, in batchSheets.
        EXPECT_TRUE(request.split.selection.firstSheet == 0 &&
                    request.split.selection.endSheet == kToTheEnd);
        EXPECT_EQ(request.split.batchSheets, c.batchSheets) << c.arguments[1];
        EXPECT_EQ(request.split.numberSheets, c.numberSheets) << c.arguments[1];
        EXPECT_EQ(request.split.jobOptions, c.jobOptions) << c.arguments[1];
    }
}

// Each wrong use of them is refused with a line that says what to give instead; a job option
// that would break the pairing names the option of morvane's that does its work.
TEST(CommandRequests, LongJobOptionsRefusedSayWhatToGive) {
    // No kind is listed, because each row must end in a misuse.
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // The middle part shared by the refusals of job options. Each row puts the option as typed
    // before it and the advice for that option after it.
    const std::string pairing = "would keep the backs from meeting their fronts: ";
    // Option names are matched in any letter case but quoted as typed, so Number-Up=2 is refused
    // just like number-up=2. From "media=A5 copies=2" only copies=2 is quoted, which shows that
    // each word is judged by itself. The limits are tested from just outside: copies at 0 and 1000
    // for 1 to 999, batches at 0 and 1000001 for 1 to 1000000. In --pages=1-3,2 the 2 fails
    // because the range before it already reaches 3.
    for (const Case& c : {
             Case{{"--print", "-o", "sides=two-sided-long-edge", "doc"},
                  "option -o 'sides=two-sided-long-edge' " + pairing +
                      "morvane prints each side itself; --binding=long or short says which edge "
                      "the backs turn on"},
             // As CUPS takes them, in any letter case, and a PPD's own name for the sides.
             Case{{"--print", "-o", "Duplex=DuplexNoTumble", "doc"},
                  "option -o 'Duplex=DuplexNoTumble' " + pairing +
                      "morvane prints each side itself; --binding=long or short says which edge "
                      "the backs turn on"},
             Case{{"--print", "-o", "Number-Up=2", "doc"},
                  "option -o 'Number-Up=2' " + pairing +
                      "morvane prints one page on each side of a sheet"},
             Case{{"--print", "-o", "media=A5 copies=2", "doc"},
                  "option -o 'copies=2' " + pairing +
                      "give --copies, which keeps every copy on sheets of its own"},
             Case{{"--print", "-o", "page-ranges=1-3", "doc"},
                  "option -o 'page-ranges=1-3' " + pairing + "give --pages"},
             Case{{"--print", "-o", "page-set=odd", "doc"},
                  "option -o 'page-set=odd' " + pairing + "give --only=odd or --only=even"},
             Case{{"--print", "-o", "outputorder=reverse", "doc"},
                  "option -o 'outputorder=reverse' " + pairing + "give --face-up or --face-down"},
             Case{{"--print", "-o", "number-up=2", "doc"},
                  "option -o 'number-up=2' " + pairing +
                      "morvane prints one page on each side of a sheet"},
             Case{{"--print", "-o", "job-hold-until=indefinite", "doc"},
                  "option -o 'job-hold-until=indefinite' " + pairing +
                      "morvane holds the backs itself until the stack is back in the tray"},
             Case{{"--print", "-o", "=A5", "doc"}, "option -o needs NAME=VALUE: '=A5' has no name"},
             Case{{"--print", "-o", " ", "doc"}, "option -o needs NAME=VALUE"},
             Case{{"--print", "doc", "-o"}, "option -o needs NAME=VALUE"},
             Case{{"-o", "media=A5", "d", "o", "e"}, "-o is for --print"},
             Case{{"--print", "--pages=3-1", "doc"}, "invalid --pages '3-1': '3-1' goes backwards"},
             Case{{"--print", "--pages=1-3,2", "doc"},
                  "invalid --pages '1-3,2': '2' is not after the pages before it: give each page "
                  "once, in order"},
             Case{{"--print", "--pages=0", "doc"},
                  "invalid --pages '0': '0' is not a page or a range"},
             Case{{"--print", "doc", "--pages"}, "option '--pages' needs pages, as 1-4,7,9-"},
             Case{{"--print", "--copies=0", "doc"}, "invalid --copies '0': give 1 to 999"},
             Case{{"--print", "-n", "1000", "doc"}, "invalid --copies '1000': give 1 to 999"},
             Case{{"--print", "doc", "-n"}, "option '--copies' (-n) needs a number of copies"},
             Case{{"--print", "--batch=0", "doc"},
                  "invalid --batch '0': give the most sheets a batch may have, 1 to 1000000"},
             Case{{"--print", "--batch=1000001", "doc"},
                  "invalid --batch '1000001': give the most sheets a batch may have, 1 to "
                  "1000000"},
             Case{{"--print", "doc", "--batch"}, "option '--batch' needs a number of sheets"},
             Case{{"--print", "--batch=5", "--only=even", "doc"},
                  "--batch and --only cannot both be given: a batch prints both halves of its "
                  "sheets"},
             Case{{"--batch=5", "d", "o", "e"}, "--batch is for --print"},
             Case{{"--setup", "--pages=1"},
                  "--setup takes only -d, --face-up, --face-down, --rotate-backs, --show and "
                  "--forget"},
             Case{{"--setup", "-o", "media=A4"},
                  "--setup takes only -d, --face-up, --face-down, --rotate-backs, --show and "
                  "--forget"},
             Case{{"--resume", "doc"}, "--resume is for --print"},
             Case{{"--print", "--list"}, "--list is for --resume"},
             Case{{"--print", "--resume", "--copies=2", "doc"},
                  "--resume takes only -q, --list and the DOCUMENT of the run: the run goes on "
                  "with the options it was given"},
             Case{{"--print", "--resume", "-o", "media=A5"},
                  "--resume takes only -q, --list and the DOCUMENT of the run: the run goes on "
                  "with the options it was given"},
             Case{{"--print", "--resume", "-d", "q"},
                  "--resume takes only -q, --list and the DOCUMENT of the run: the run goes on "
                  "with the options it was given"},
             Case{{"--print", "--resume", "a", "b"},
                  "--resume takes at most one name, the document: 'b' is one too many"},
             Case{{"--print", "--resume", "-"},
                  "--resume cannot take up standard input: it is read once"},
         }) {
        const CommandRequest request = read(c.arguments);
        // A row accepted by mistake stops the test here, as there is no complaint to compare; the
        // rows after it are then not read.
        ASSERT_EQ(request.kind, Kind::Misuse) << c.arguments[1];
        EXPECT_EQ(request.complaint, c.complaint);
    }
}

// --resume takes up a run, of the document named or the one there is, or lists them.
TEST(CommandRequests, ResumeTakesTheDocumentOrLists) {
    struct Case {
        std::vector<std::string> arguments;
        bool list;
        // Empty when no document is named, which leaves the run to be found without one, or goes
        // with --list.
        std::optional<std::string> document;
        bool quiet;
    };
    // --resume may stand before or after --print, and --res is enough for it. The -- lets a
    // document called -doc through, which would otherwise be read as options; a lone - is refused,
    // as the table above shows.
    for (const Case& c : {
             Case{{"--print", "--resume"}, false, std::nullopt, false},
             Case{{"--resume", "--print", "doc"}, false, "doc", false},
             Case{{"--print", "--res", "--list"}, true, std::nullopt, false},
             Case{{"--print", "--resume", "-q", "--", "-doc"}, false, "-doc", true},
         }) {
        const CommandRequest request = read(c.arguments);
        ASSERT_EQ(request.kind, Kind::Resume) << request.complaint;
        // A resumed run has its own part of the request. The options that shape a job are refused
        // beside --resume, so there is nothing in split to compare.
        EXPECT_EQ(request.resume.list, c.list);
        EXPECT_EQ(request.resume.document, c.document);
        EXPECT_EQ(request.resume.quiet, c.quiet);
    }
}

// A parser such as getopt keeps its place in globals between calls. After the refusal of -x the
// next read has to begin at its own first argument again, which the other tests in this file count
// on as well.
TEST(CommandRequests, CanBeReadAgainInOneProcess) {
    EXPECT_EQ(read({"-x"}).kind, Kind::Misuse);
    EXPECT_EQ(read({"d", "o", "e"}).kind, Kind::Split);
    // The kind alone could come out right with the names shifted, so a third read checks that the
    // last name still lands in even.
    EXPECT_EQ(read({"d", "o", "e"}).split.even, "e");
}

}  // namespace
}  // namespace morvane

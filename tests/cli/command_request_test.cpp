#include "cli/command_request.hpp"
#include "support/case_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

CommandRequest read(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "morvane");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return readCommandLine(static_cast<int>(arguments.size()), argv.data());
}

using Kind = CommandRequest::Kind;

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

struct RequestCase {
    const char* title;
    std::vector<std::string> arguments;
    Kind kind;
    SplitRequest split;  // for Kind::Split
    std::string complaint;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.title; }

std::vector<RequestCase> requestCases() {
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

class CommandRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CommandRequests, AreReadAsGnuProgramsReadThem) {
    const RequestCase& c = GetParam();
    const CommandRequest request = read(c.arguments);
    ASSERT_EQ(request.kind, c.kind) << request.complaint;
    EXPECT_EQ(request.complaint, c.complaint);
    if (c.kind != Kind::Split) return;
    EXPECT_EQ(request.split.document, c.split.document);
    EXPECT_EQ(request.split.odd, c.split.odd);
    EXPECT_EQ(request.split.even, c.split.even);
    EXPECT_EQ(request.split.quiet, c.split.quiet);
    EXPECT_EQ(request.split.reverseEven, c.split.reverseEven);
    EXPECT_EQ(request.split.pad, c.split.pad);
    EXPECT_EQ(request.split.format, c.split.format);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandRequests, ::testing::ValuesIn(requestCases()),
                         testing::ByTitle{});

TEST(CommandRequests, PrintTakesItsDestinationAndStacking) {
    const CommandRequest request = read({"--print", "-dq", "--face-up", "doc"});
    ASSERT_EQ(request.kind, Kind::Print) << request.complaint;
    EXPECT_EQ(request.split.document, "doc");
    EXPECT_EQ(request.split.destination, std::optional<std::string>("q"));
    EXPECT_EQ(request.split.stacking, Stacking::FaceUp);
    const CommandRequest plain = read({"--print", "doc"});
    ASSERT_EQ(plain.kind, Kind::Print);
    EXPECT_EQ(plain.split.destination, std::nullopt);
    EXPECT_EQ(plain.split.stacking, Stacking::FaceDown);
}

// What --print is asked to do besides the document: the stacking, a half alone, a dry run.
TEST(CommandRequests, PrintTakesAHalfAloneAndADryRun) {
    struct Case {
        std::vector<std::string> arguments;
        Stacking stacking;
        std::optional<PrintHalf> only;
        bool dryRun;
        bool pad;
        bool raw = false;
    };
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
        EXPECT_EQ(request.split.stacking, c.stacking) << c.arguments[1];
        EXPECT_EQ(request.split.only, c.only) << c.arguments[1];
        EXPECT_EQ(request.split.dryRun, c.dryRun) << c.arguments[1];
        EXPECT_EQ(request.split.pad, c.pad) << c.arguments[1];
        EXPECT_EQ(request.split.raw, c.raw) << c.arguments[1];
        EXPECT_FALSE(request.split.reverseEven);
    }
}

TEST(CommandRequests, PrintTakesTurnedBacksAndABinding) {
    struct Case {
        std::vector<std::string> arguments;
        bool rotateBacks;
        std::optional<Binding> binding;
    };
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
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::optional<std::string> destination;
        std::optional<Stacking> stacking;
        bool rotateBacks;
    };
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
        EXPECT_EQ(request.setup.action, c.action) << c.arguments[0];
        EXPECT_EQ(request.setup.destination, c.destination) << c.arguments[0];
        EXPECT_EQ(request.setup.stacking, c.stacking) << c.arguments[0];
        EXPECT_EQ(request.setup.rotateBacks, c.rotateBacks) << c.arguments[0];
    }
}

TEST(CommandRequests, CanBeReadAgainInOneProcess) {
    EXPECT_EQ(read({"-x"}).kind, Kind::Misuse);
    EXPECT_EQ(read({"d", "o", "e"}).kind, Kind::Split);
    EXPECT_EQ(read({"d", "o", "e"}).split.even, "e");
}

}  // namespace
}  // namespace morvane

/*
 * Reads the arguments into a CommandRequest that says what to run, or why the command line is
 * refused. One loop over getopt_long checks the value of an option by itself and stores it, noting
 * in Given what the stored values cannot tell. Combinations are judged after the loop, when the
 * order of the options no longer matters: setup first, then resume, then print, and last the split
 * into files. A refusal leaves at once through misuse, so the first fault found is the one
 * reported. getopt_long keeps its state in globals, so two calls must not run at the same time.
 */
#include "cli/command_request.hpp"

#include <getopt.h>

#include <array>
#include <optional>
#include <vector>

#include "cli/command_texts.hpp"
#include "cli/quoted_names.hpp"

namespace morvane {

namespace {

// Numbered from 256, above the value of any character, so that no long option is mistaken for a
// letter such as 'q' in the switch.
enum LongOnly : int {
    kReverseEven = 256,
    kPad,
    kFormat,
    kPrint,
    kFaceUp,
    kFaceDown,
    kOnly,
    kDryRun,
    kRaw,
    kRotateBacks,
    kBinding,
    kSetup,
    kShow,
    kForget,
    kPages,
    kBatch,
    kNumberSheets,
    kResume,
    kList
};

// With a null flag, getopt_long returns the last field, which is the case label in
// readCommandLine; --copies shares 'n' with -n in this way. The null entry ends the table and must
// stay behind the options. Unique beginnings of long names are accepted too, so a new name can
// make a shortened one ambiguous.
constexpr std::array<option, 25> kOptions{{
    {"quiet", no_argument, nullptr, 'q'},
    {"reverse-even", no_argument, nullptr, kReverseEven},
    {"pad", no_argument, nullptr, kPad},
    {"format", required_argument, nullptr, kFormat},
    {"print", no_argument, nullptr, kPrint},
    {"face-up", no_argument, nullptr, kFaceUp},
    {"face-down", no_argument, nullptr, kFaceDown},
    {"only", required_argument, nullptr, kOnly},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"raw", no_argument, nullptr, kRaw},
    {"rotate-backs", no_argument, nullptr, kRotateBacks},
    {"binding", required_argument, nullptr, kBinding},
    {"setup", no_argument, nullptr, kSetup},
    {"show", no_argument, nullptr, kShow},
    {"forget", no_argument, nullptr, kForget},
    {"pages", required_argument, nullptr, kPages},
    {"copies", required_argument, nullptr, 'n'},
    {"batch", required_argument, nullptr, kBatch},
    {"number-sheets", no_argument, nullptr, kNumberSheets},
    {"resume", no_argument, nullptr, kResume},
    {"list", no_argument, nullptr, kList},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// What --format takes: "auto", the name of every format.
constexpr std::string_view kAutoFormat = "auto";

std::string formatChoices() {
    return std::string(kAutoFormat) + ", " + command_texts::formatNames();
}

// What --only takes.
constexpr std::string_view kOnlyChoices = "odd or even";

// Copies made at most: more is a typing error, and the sequence of pages grows with them.
constexpr std::uint64_t kMostCopies = 999;

// Sheets a batch holds at most: no tray holds more.
constexpr std::uint64_t kMostBatchSheets = 1'000'000;

// The job options that would print the halves so that the backs no longer meet their fronts,
// and what MORVANE does in their place.
struct PairingOption {
    // Written in lower case, because sameName folds only the name the user gave.
    std::string_view name;
    // Follows a colon at the end of the refusal, so it reads on without a capital or a full stop.
    std::string_view instead;
};
constexpr std::array<PairingOption, 10> kPairingOptions{{
    {"sides",
     "morvane prints each side itself; --binding=long or short says which edge the "
     "backs turn on"},
    // A PPD's own name for it, which a queue with a driver takes as well.
    {"duplex",
     "morvane prints each side itself; --binding=long or short says which edge the "
     "backs turn on"},
    {"number-up", "morvane prints one page on each side of a sheet"},
    {"page-set", "give --only=odd or --only=even"},
    {"page-ranges", "give --pages"},
    {"copies", "give --copies, which keeps every copy on sheets of its own"},
    {"outputorder", "give --face-up or --face-down"},
    {"page-delivery", "give --face-up or --face-down"},
    {"job-sheets", "a banner sheet would come between the stack's sheets; morvane sends none"},
    {"job-hold-until", "morvane holds the backs itself until the stack is back in the tray"},
}};

// CUPS takes option names in any letter case.
bool sameName(std::string_view given, std::string_view name) {
    // Equal lengths are settled first, so the loop can index both names, and "side" does not match
    // "sides".
    if (given.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = given[i];
        // Only the ASCII letters are folded, whatever the locale: "Sides" and "SIDES" both match
        // "sides".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

// A count an option takes: digits only, from 1 to most.
std::optional<std::uint64_t> countOf(std::string_view text, std::uint64_t most) {
    // Nineteen digits stay below 10^19, which fits in 64 bits, so the sum below cannot overflow
    // before it is compared with most.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is refused here, which lets a batch size of 0 stand for no --batch at all. Leading
    // zeros do no harm: "007" is 7.
    if (count == 0 || count > most) return std::nullopt;
    return count;
}

// -o as lp takes it: one option or several apart by spaces, each NAME or NAME=VALUE; the words
// added to `into`, or why one is refused.
std::string readJobOptions(std::string_view given, std::vector<std::string>& into) {
    // The start moves past one space at a time, so spaces in a row give empty words, which are
    // skipped. For " a=1 b" the words are an empty one, "a=1" and "b", with the start going to 1,
    // 5 and then 6, the end.
    std::size_t start = 0;
    bool any = false;
    while (start < given.size()) {
        const std::size_t space = given.find_first_of(" \t", start);
        const std::string_view word =
            given.substr(start, (space == std::string_view::npos ? given.size() : space) - start);
        start = space == std::string_view::npos ? given.size() : space + 1;
        if (word.empty()) continue;
        any = true;
        // Without '=' the find gives npos and the whole word is the name; "=x" gives an empty name
        // and is refused.
        const std::string_view name = word.substr(0, word.find('='));
        if (name.empty()) return "option -o needs NAME=VALUE: " + quotedWord(word) + " has no name";
        // The name alone decides, whatever the value: "sides=one-sided" is refused like any other
        // "sides".
        for (const PairingOption& pairing : kPairingOptions)
            if (sameName(name, pairing.name))
                return "option -o " + quotedWord(word) +
                       " would keep the backs from meeting their fronts: " +
                       std::string(pairing.instead);
        // Words before a refused one are already added by then; that does not matter, since the
        // caller drops the whole request on a complaint.
        into.emplace_back(word);
    }
    // Reached with an argument that is empty or blank, in which the loop found no word.
    if (!any) return "option -o needs NAME=VALUE";
    return {};
}

// What --binding takes.
constexpr std::string_view kBindingChoices = "long or short";

// In the order of the names on the command line. The size is also the count of names a split into
// files must have.
constexpr std::array<std::string_view, 3> kNameRoles = {"DOCUMENT", "ODD", "EVEN"};

// Starts from a fresh request, so nothing read before the fault goes along with the complaint.
CommandRequest misuse(std::string complaint) {
    CommandRequest request;
    request.kind = CommandRequest::Kind::Misuse;
    request.complaint = std::move(complaint);
    return request;
}

std::string unknownOption(std::string_view argument, int shortOption) {
    // An option that requires a value can fail in getopt_long only for want of it, and its number
    // is then in optopt. These are therefore told by number, before the argument's spelling is
    // looked at, and a shortened name such as --form is answered as well.
    if (shortOption == kFormat) return "option '--format' needs a format: " + formatChoices();
    if (shortOption == 'd') return "option -d needs a destination";
    if (shortOption == kOnly) return "option '--only' needs a half: " + std::string(kOnlyChoices);
    if (shortOption == kPages) return "option '--pages' needs pages, as 1-4,7,9-";
    if (shortOption == 'n') return "option '--copies' (-n) needs a number of copies";
    if (shortOption == kBatch) return "option '--batch' needs a number of sheets";
    if (shortOption == 'o') return "option -o needs NAME=VALUE";
    if (shortOption == kBinding)
        return "option '--binding' needs an edge: " + std::string(kBindingChoices);
    if (!argument.starts_with("--"))
        return "unknown option -- " + quotedWord(std::string(1, static_cast<char>(shortOption)));
    if (const auto equals = argument.find('='); equals != std::string_view::npos)
        return "option " + quotedWord(argument.substr(0, equals)) + " takes no value";
    return "unknown option " + quotedWord(argument);
}

// What was given besides the names, for the checks that need to know it was given at all.
struct Given {
    bool print = false;
    bool setup = false;
    bool show = false;
    bool forget = false;
    // Two flags and not one, since the stacking in the request keeps just the last one given and
    // could not show that both were.
    bool faceUp = false;
    bool faceDown = false;
    // Needed because --format=auto leaves the request's format empty, as if the option had not
    // been given.
    bool format = false;
    bool resume = false;
    bool list = false;
    // Noted apart from the number, so that --copies=1 is refused with --setup and --resume like
    // any other count.
    bool copies = false;
    bool pages = false;
};

// --setup teaches a printer what it does: it takes no document, and nothing that shapes one.
CommandRequest setupRequest(CommandRequest request, const Given& given,
                            const std::vector<std::string>& names) {
    // Refers into the request taken by value, which is the same one that is filled in and returned
    // below.
    const SplitRequest& split = request.split;
    if (given.print)
        return misuse(
            "--setup and --print cannot both be given: --setup prints its own test sheet");
    if (!names.empty())
        return misuse("--setup takes no DOCUMENT: " + quotedWord(names[0]) + " is one too many");
    // An empty destination is a mistake such as -d "$PRINTER" with the variable unset; leaving -d
    // out is allowed and keeps the destination unset.
    if (split.destination && split.destination->empty())
        return misuse("option -d needs a destination");
    // Just the destination, the stacking and the turning of the backs are carried over below.
    // Another option has to be listed here, or it would be accepted and then have no effect; the
    // same goes for the list in resumeRequest.
    if (split.quiet || split.reverseEven || split.pad || given.format || split.only ||
        split.dryRun || split.raw || split.binding || given.pages || given.copies ||
        split.batchSheets != 0 || split.numberSheets || !split.jobOptions.empty() || given.resume ||
        given.list)
        return misuse(
            "--setup takes only -d, --face-up, --face-down, --rotate-backs, --show and "
            "--forget");
    if (given.show && given.forget) return misuse("--show and --forget cannot both be given");
    if (given.faceUp && given.faceDown)
        return misuse("--face-up and --face-down cannot both be given: the printer stacks one way");
    // These options describe what is to be learnt about the printer, and showing or forgetting
    // learns nothing.
    if ((given.show || given.forget) && (given.faceUp || given.faceDown || split.rotateBacks))
        return misuse(std::string(given.show ? "--show" : "--forget") +
                      " takes no --face-up, --face-down or --rotate-backs");
    SetupRequest& setup = request.setup;
    // Without --show or --forget the action is to learn; both together were refused above.
    setup.action = given.show     ? SetupRequest::Action::Show
                   : given.forget ? SetupRequest::Action::Forget
                                  : SetupRequest::Action::Learn;
    setup.destination = split.destination;
    // Copied only when a stacking was asked for, so that setup can tell an answer from the user
    // from none.
    if (given.faceUp || given.faceDown) setup.stacking = split.stacking;
    setup.rotateBacks = split.rotateBacks;
    request.kind = CommandRequest::Kind::Setup;
    return request;
}

// --resume takes up a run with the options it was given then: nothing else shapes it now.
CommandRequest resumeRequest(CommandRequest request, const Given& given,
                             const std::vector<std::string>& names) {
    const SplitRequest& split = request.split;
    if (!given.print) return misuse("--resume is for --print");
    // stackingGiven is tested because the stacking holds a value whether or not one was given.
    // --show and --forget need no test: readCommandLine has refused them before it comes here.
    if (split.reverseEven || split.pad || given.format || split.only || split.dryRun || split.raw ||
        split.binding || given.pages || given.copies || split.batchSheets != 0 ||
        split.numberSheets || !split.jobOptions.empty() || split.destination ||
        split.stackingGiven || split.rotateBacks)
        return misuse(
            "--resume takes only -q, --list and the DOCUMENT of the run: the run goes on with "
            "the options it was given");
    if (names.size() > 1)
        return misuse("--resume takes at most one name, the document: " + quotedWord(names[1]) +
                      " is one too many");
    // Tested on the name alone, which is the one the other modes take for standard input.
    if (!names.empty() && names[0] == kStandardInputName)
        return misuse("--resume cannot take up standard input: it is read once");
    request.resume.list = given.list;
    request.resume.quiet = split.quiet;
    // With no name the document is left as the request began, and the choice of the run is left to
    // resumeFromCommandLine.
    if (!names.empty()) request.resume.document = names[0];
    request.kind = CommandRequest::Kind::Resume;
    return request;
}

}  // namespace

CommandRequest readCommandLine(int argc, char* argv[]) {
    CommandRequest request;
    SplitRequest& split = request.split;
    // Fresh for every call, and silent: the complaint is ours to word.
    optind = 0;
    opterr = 0;
    Given given;
    for (;;) {
        // A colon marks a letter that takes a value. As the string begins with neither '+' nor
        // '-', GNU getopt moves names behind the options, so "doc.prn -q odd.prn even.prn" works;
        // with POSIXLY_CORRECT set it stops at the first name instead.
        const int option = getopt_long(argc, argv, "qhVd:n:o:", kOptions.data(), nullptr);
        if (option == -1) break;
        switch (option) {
            case 'q': split.quiet = true; break;
            case kReverseEven: split.reverseEven = true; break;
            case kPad: split.pad = true; break;
            case kFormat: {
                const std::string_view name = optarg;
                if (name == kAutoFormat) {
                    // Undoes a format given earlier on the line, so the last --format holds here
                    // as it does for named formats.
                    split.format.reset();
                    given.format = true;
                    break;
                }
                given.format = true;
                split.format = formatNamed(name);
                if (!split.format)
                    return misuse("unknown format " + quotedWord(name) + ": give " +
                                  formatChoices());
                break;
            }
            case kPrint: given.print = true; break;
            case kSetup: given.setup = true; break;
            case kShow: given.show = true; break;
            case kForget: given.forget = true; break;
            case 'd': split.destination = optarg; break;
            case kFaceUp:
            case kFaceDown:
                // The last one given is kept, but both flags stay set, and the two together are
                // refused for --setup, --print and a split into files.
                split.stacking = option == kFaceUp ? Stacking::FaceUp : Stacking::FaceDown;
                (option == kFaceUp ? given.faceUp : given.faceDown) = true;
                split.stackingGiven = true;
                break;
            case kOnly: {
                const std::string_view half = optarg;
                // Compared as it stands, so "Odd" is refused; the same holds for the edge of
                // --binding.
                if (half != "odd" && half != "even")
                    return misuse("unknown half " + quotedWord(half) + " for --only: give " +
                                  std::string(kOnlyChoices));
                split.only = half == "odd" ? PrintHalf::Odd : PrintHalf::Even;
                break;
            }
            case kDryRun: split.dryRun = true; break;
            case kRaw: split.raw = true; break;
            case kRotateBacks: split.rotateBacks = true; break;
            case kBinding: {
                const std::string_view edge = optarg;
                if (edge != "long" && edge != "short")
                    return misuse("unknown binding " + quotedWord(edge) + " for --binding: give " +
                                  std::string(kBindingChoices));
                split.binding = edge == "long" ? Binding::Long : Binding::Short;
                break;
            }
            case kPages: {
                RangesRead read = readPageRanges(optarg);
                // An empty complaint is the sign of success, so it has to be looked at before the
                // ranges are taken.
                if (!read.complaint.empty())
                    return misuse("invalid --pages " + quotedWord(optarg) + ": " + read.complaint);
                split.selection.ranges = std::move(read.ranges);
                // The text is kept beside the ranges so that messages can repeat what was typed. A
                // second --pages replaces both.
                split.pagesText = optarg;
                given.pages = true;
                break;
            }
            case 'n': {
                const auto copies = countOf(optarg, kMostCopies);
                if (!copies)
                    return misuse("invalid --copies " + quotedWord(optarg) + ": give 1 to " +
                                  std::to_string(kMostCopies));
                // The cast loses nothing, as countOf lets through 999 at most.
                split.selection.copies = static_cast<std::uint32_t>(*copies);
                given.copies = true;
                break;
            }
            case kBatch: {
                const auto sheets = countOf(optarg, kMostBatchSheets);
                if (!sheets)
                    return misuse("invalid --batch " + quotedWord(optarg) +
                                  ": give the most sheets a batch may have, 1 to " +
                                  std::to_string(kMostBatchSheets));
                split.batchSheets = *sheets;
                break;
            }
            case kNumberSheets: split.numberSheets = true; break;
            case 'o':
                // Words of several -o options gather in one list, unlike the other options with a
                // value, where a later one replaces the earlier.
                if (std::string complaint = readJobOptions(optarg, split.jobOptions);
                    !complaint.empty())
                    return misuse(std::move(complaint));
                break;
            case kResume: given.resume = true; break;
            case kList: given.list = true; break;
            // Returns before the rest is read: "--help --bogus" shows the help, while "--bogus
            // --help" is a misuse.
            case 'h': request.kind = CommandRequest::Kind::Help; return request;
            case 'V': request.kind = CommandRequest::Kind::Version; return request;
            default: return misuse(unknownOption(argv[optind - 1], optopt));
        }
    }

    // getopt_long has left optind at the first argument that is not an option; from there to argc
    // they are names.
    std::vector<std::string> names(argv + optind, argv + argc);
    // Setup is asked first, so that --setup with --print or --resume gets setup's own refusal.
    // Past the next line, --show and --forget cannot be set any more.
    if (given.setup) return setupRequest(std::move(request), given, names);
    if (given.show || given.forget) return misuse("--show and --forget are for --setup");
    if (given.resume) return resumeRequest(std::move(request), given, names);
    if (given.list) return misuse("--list is for --resume");
    if (given.print) {
        // '-' is not refused here, so --print can take its document from standard input.
        if (names.empty()) return misuse("missing DOCUMENT");
        if (names.size() > 1)
            return misuse("--print takes one name, the document: " + quotedWord(names[1]) +
                          " is one too many");
        if (split.destination && split.destination->empty())
            return misuse("option -d needs a destination");
        // The stacking chooses the order of the even pages and the words of the question: an
        // order asked for besides would print backs the question does not describe.
        if (split.reverseEven)
            return misuse(
                "--print takes no --reverse-even: give --face-up for a printer that stacks face "
                "up, and the even pages come last to first");
        if (given.faceUp && given.faceDown)
            return misuse(
                "--face-up and --face-down cannot both be given: the printer stacks "
                "one way");
        // 0 means that no --batch was given, since countOf does not accept it as a number of
        // sheets.
        if (split.batchSheets != 0 && split.only)
            return misuse(
                "--batch and --only cannot both be given: a batch prints both halves of its "
                "sheets");
        request.kind = CommandRequest::Kind::Print;
        split.document = names[0];
        return request;
    }
    // From here on the request is a split into files. Options that only printing uses are refused
    // one by one, because they would otherwise be dropped without a word; a new one needs its own
    // line here.
    if (split.destination) return misuse("-d names a printer for --print");
    if (split.only) return misuse("--only is for --print");
    if (split.dryRun) return misuse("--dry-run is for --print");
    if (split.raw) return misuse("--raw is for --print");
    if (split.rotateBacks) return misuse("--rotate-backs is for --print and --setup");
    if (split.binding) return misuse("--binding is for --print");
    if (split.batchSheets != 0) return misuse("--batch is for --print");
    if (!split.jobOptions.empty()) return misuse("-o is for --print");
    if (given.faceUp || given.faceDown)
        return misuse(
            "--face-up and --face-down are for --print; files take --reverse-even and "
            "--pad");
    if (names.size() < kNameRoles.size()) {
        std::string missing = "missing";
        // Starts at the first role without a name: with "doc.prn" alone the complaint is "missing
        // ODD EVEN".
        for (std::size_t role = names.size(); role < kNameRoles.size(); ++role)
            missing += " " + std::string(kNameRoles[role]);
        return misuse(missing);
    }
    // The index is that of the first name too many, the fourth.
    if (names.size() > kNameRoles.size())
        return misuse("one name too many: " + quotedWord(names[kNameRoles.size()]));
    // Starts at 1 to leave out DOCUMENT, the one role that may be '-'.
    for (std::size_t role = 1; role < names.size(); ++role)
        if (names[role] == kStandardInputName)
            return misuse(std::string(kNameRoles[role]) +
                          " cannot be '-': only the document is read from standard input");
    split.document = names[0];
    split.odd = names[1];
    split.even = names[2];
    // The kind has not been set on this path, so the split into files rests on the value a
    // CommandRequest starts with.
    return request;
}

}  // namespace morvane

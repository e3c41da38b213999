#include "cli/command_request.hpp"

#include <getopt.h>

#include <array>
#include <vector>

#include "cli/command_texts.hpp"
#include "cli/quoted_names.hpp"

namespace morvane {

namespace {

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
    kRotateBacks
};

constexpr std::array<option, 14> kOptions{{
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

constexpr std::array<std::string_view, 3> kNameRoles = {"DOCUMENT", "ODD", "EVEN"};

CommandRequest misuse(std::string complaint) {
    CommandRequest request;
    request.kind = CommandRequest::Kind::Misuse;
    request.complaint = std::move(complaint);
    return request;
}

std::string unknownOption(std::string_view argument, int shortOption) {
    if (shortOption == kFormat) return "option '--format' needs a format: " + formatChoices();
    if (shortOption == 'd') return "option -d needs a destination";
    if (shortOption == kOnly) return "option '--only' needs a half: " + std::string(kOnlyChoices);
    if (!argument.starts_with("--"))
        return "unknown option -- " + quotedWord(std::string(1, static_cast<char>(shortOption)));
    if (const auto equals = argument.find('='); equals != std::string_view::npos)
        return "option " + quotedWord(argument.substr(0, equals)) + " takes no value";
    return "unknown option " + quotedWord(argument);
}

}  // namespace

CommandRequest readCommandLine(int argc, char* argv[]) {
    CommandRequest request;
    SplitRequest& split = request.split;
    // Fresh for every call, and silent: the complaint is ours to word.
    optind = 0;
    opterr = 0;
    bool print = false;
    bool faceUp = false;
    bool faceDown = false;
    for (;;) {
        const int option = getopt_long(argc, argv, "qhVd:", kOptions.data(), nullptr);
        if (option == -1) break;
        switch (option) {
            case 'q': split.quiet = true; break;
            case kReverseEven: split.reverseEven = true; break;
            case kPad: split.pad = true; break;
            case kFormat: {
                const std::string_view name = optarg;
                if (name == kAutoFormat) {
                    split.format.reset();
                    break;
                }
                split.format = formatNamed(name);
                if (!split.format)
                    return misuse("unknown format " + quotedWord(name) + ": give " +
                                  formatChoices());
                break;
            }
            case kPrint: print = true; break;
            case 'd': split.destination = optarg; break;
            case kFaceUp:
            case kFaceDown:
                split.stacking = option == kFaceUp ? Stacking::FaceUp : Stacking::FaceDown;
                (option == kFaceUp ? faceUp : faceDown) = true;
                split.stackingGiven = true;
                break;
            case kOnly: {
                const std::string_view half = optarg;
                if (half != "odd" && half != "even")
                    return misuse("unknown half " + quotedWord(half) + " for --only: give " +
                                  std::string(kOnlyChoices));
                split.only = half == "odd" ? PrintHalf::Odd : PrintHalf::Even;
                break;
            }
            case kDryRun: split.dryRun = true; break;
            case kRaw: split.raw = true; break;
            case kRotateBacks: split.rotateBacks = true; break;
            case 'h': request.kind = CommandRequest::Kind::Help; return request;
            case 'V': request.kind = CommandRequest::Kind::Version; return request;
            default: return misuse(unknownOption(argv[optind - 1], optopt));
        }
    }

    std::vector<std::string> names(argv + optind, argv + argc);
    if (print) {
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
        if (faceUp && faceDown)
            return misuse(
                "--face-up and --face-down cannot both be given: the printer stacks "
                "one way");
        request.kind = CommandRequest::Kind::Print;
        split.document = names[0];
        return request;
    }
    if (split.destination) return misuse("-d names a printer for --print");
    if (split.only) return misuse("--only is for --print");
    if (split.dryRun) return misuse("--dry-run is for --print");
    if (split.raw) return misuse("--raw is for --print");
    if (split.rotateBacks) return misuse("--rotate-backs is for --print");
    if (faceUp || faceDown)
        return misuse(
            "--face-up and --face-down are for --print; files take --reverse-even and "
            "--pad");
    if (names.size() < kNameRoles.size()) {
        std::string missing = "missing";
        for (std::size_t role = names.size(); role < kNameRoles.size(); ++role)
            missing += " " + std::string(kNameRoles[role]);
        return misuse(missing);
    }
    if (names.size() > kNameRoles.size())
        return misuse("one name too many: " + quotedWord(names[kNameRoles.size()]));
    for (std::size_t role = 1; role < names.size(); ++role)
        if (names[role] == kStandardInputName)
            return misuse(std::string(kNameRoles[role]) +
                          " cannot be '-': only the document is read from standard input");
    split.document = names[0];
    split.odd = names[1];
    split.even = names[2];
    return request;
}

}  // namespace morvane

#include "cli/command_request.hpp"

#include <getopt.h>

#include <array>
#include <vector>

#include "cli/command_texts.hpp"
#include "cli/quoted_names.hpp"

namespace morvane {

namespace {

enum LongOnly : int { kReverseEven = 256, kPad, kFormat, kPrint, kFaceUp, kFaceDown };

constexpr std::array<option, 10> kOptions{{
    {"quiet", no_argument, nullptr, 'q'},
    {"reverse-even", no_argument, nullptr, kReverseEven},
    {"pad", no_argument, nullptr, kPad},
    {"format", required_argument, nullptr, kFormat},
    {"print", no_argument, nullptr, kPrint},
    {"face-up", no_argument, nullptr, kFaceUp},
    {"face-down", no_argument, nullptr, kFaceDown},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// What --format takes: "auto", the name of every format.
constexpr std::string_view kAutoFormat = "auto";

std::string formatChoices() {
    return std::string(kAutoFormat) + ", " + command_texts::formatNames();
}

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
    bool stackingGiven = false;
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
                stackingGiven = true;
                break;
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
        request.kind = CommandRequest::Kind::Print;
        split.document = names[0];
        return request;
    }
    if (split.destination) return misuse("-d names a printer for --print");
    if (stackingGiven)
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

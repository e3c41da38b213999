#pragma once
// What the command line asks for, read as GNU programs read theirs: options anywhere before
// "--", short ones bundled, long ones by any unambiguous beginning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "split/document_formats.hpp"
#include "split/page_selection.hpp"

namespace morvane {

// The document's name that stands for standard input.
inline constexpr std::string_view kStandardInputName = "-";

// How the printer stacks what it prints, and so how the even pages must come for --print.
enum class Stacking : std::uint8_t {
    FaceDown,  // page 1 at the bottom, printed side down: the even pages as they are
    FaceUp,    // the last page on top, printed side up: the even pages last to first, padded
};

// Which edge of the sheet the finished pages are bound along, and so which way the stack turns.
enum class Binding : std::uint8_t { Long, Short };

// One half of the document, printed alone with --only.
enum class PrintHalf : std::uint8_t { Odd, Even };

struct SplitRequest {
    std::string document;
    std::string odd;
    std::string even;
    bool quiet = false;
    bool reverseEven = false;
    bool pad = false;
    std::optional<DocumentFormat> format;  // empty: told by the document's first bytes
    // For --print (Kind::Print), where ODD and EVEN go unused:
    std::optional<std::string> destination;  // -d; empty: as lp chooses one
    Stacking stacking = Stacking::FaceDown;
    // --face-up or --face-down was given: it wins over what is known of the printer.
    bool stackingGiven = false;
    bool rotateBacks = false;        // --rotate-backs: the even pages turned 180° in the job
    std::optional<Binding> binding;  // --binding; empty: as the pages' shape suggests
    std::optional<PrintHalf> only;   // --only: that half alone, with no question
    bool dryRun = false;             // --dry-run: the plan shown, nothing sent
    bool raw = false;  // --raw: a form-feed document's bytes as they are, whatever the queue
    // --pages and --copies (-n): the pages taken and how many times; its window is every sheet.
    PageSelection selection = {};
    std::string pagesText;          // --pages as given, empty when not given
    std::uint64_t batchSheets = 0;  // --batch: at most this many sheets a batch; 0: one batch
    bool numberSheets = false;      // --number-sheets: each front's sheet number in a margin
    // -o NAME=VALUE for both jobs, as given, in order; the ones that would break the pairing are
    // refused when the line is read.
    std::vector<std::string> jobOptions;
};

// --print --resume: a stopped run taken up again, or (--list) the runs that can be.
struct ResumeRequest {
    bool list = false;
    std::optional<std::string> document;  // the run of this document; empty: the one there is
    bool quiet = false;
};

// What --setup is asked to do for one destination.
struct SetupRequest {
    enum class Action : std::uint8_t {
        Learn,   // print the test sheet and learn from the answers, or save the options given
        Show,    // --show: what is known
        Forget,  // --forget: remove what is known
    };
    Action action = Action::Learn;
    std::optional<std::string> destination;  // -d; empty: as lp chooses one
    // Given with --setup, these are saved without printing.
    std::optional<Stacking> stacking;
    bool rotateBacks = false;
};

struct CommandRequest {
    enum class Kind : std::uint8_t { Split, Print, Setup, Resume, Help, Version, Misuse };
    Kind kind = Kind::Split;
    SplitRequest split;
    SetupRequest setup;
    ResumeRequest resume;
    std::string complaint;  // Misuse: what was wrong, in a few words
};

// Reads argv[1..argc-1]; argv may be reordered, as getopt_long does.
CommandRequest readCommandLine(int argc, char* argv[]);

}  // namespace morvane

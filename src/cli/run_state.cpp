/*
 * Converts a run between three forms: the SplitRequest that printing uses, the RunState that a
 * record holds, and the record's text of "name = value" lines. runStateText writes the text and
 * readRunState reads it back strictly, refusing unknown, malformed and missing names. An optional
 * name that is absent leaves its field as a default RunState has it. A new field has to be added
 * to the name lists, readValue, runStateText, operator== and both request conversions.
 */
#include "cli/run_state.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "cli/escaped_text.hpp"
#include "cli/quoted_names.hpp"
#include "cli/word_choices.hpp"
#include "split/page_selection.hpp"

namespace morvane {

namespace {

constexpr std::string_view kWrittenBy =
    "# a stopped run of morvane --print, taken up by morvane --print --resume\n";

constexpr std::string_view kBlanks = " \t";

namespace key {
constexpr std::string_view kDocument = "document";
constexpr std::string_view kDevice = "device";
constexpr std::string_view kInode = "inode";
constexpr std::string_view kSize = "size";
constexpr std::string_view kModified = "modified";
constexpr std::string_view kDestination = "destination";
constexpr std::string_view kFormat = "format";
constexpr std::string_view kStacking = "stacking";
constexpr std::string_view kRotateBacks = "rotate-backs";
constexpr std::string_view kBinding = "binding";
constexpr std::string_view kPages = "pages";
constexpr std::string_view kCopies = "copies";
constexpr std::string_view kBatch = "batch";
constexpr std::string_view kNumberSheets = "number-sheets";
constexpr std::string_view kRaw = "raw";
constexpr std::string_view kPad = "pad";
constexpr std::string_view kQuiet = "quiet";
constexpr std::string_view kOption = "option";
constexpr std::string_view kSheetsDone = "sheets-done";
constexpr std::string_view kFrontsUntil = "fronts-until";
constexpr std::string_view kSheets = "sheets";
}  // namespace key

// Those a record cannot be without; the others are left out when they are as a plain --print
// has them.
constexpr std::array kRequired = {key::kDocument,   key::kDevice,      key::kInode,
                                  key::kSize,       key::kModified,    key::kDestination,
                                  key::kStacking,   key::kRotateBacks, key::kCopies,
                                  key::kSheetsDone, key::kFrontsUntil};
// Each name here or in kRequired needs its own branch in readValue, as the last return there takes
// whatever is left as fronts-until.
constexpr std::array kOptional = {key::kFormat,       key::kBinding, key::kPages, key::kBatch,
                                  key::kNumberSheets, key::kRaw,     key::kQuiet, key::kOption,
                                  key::kPad,          key::kSheets};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Decimal digits only, as the writer writes them: no sign, no blank, no leading zero.
template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
    // Only a signed type may have a minus, which a modification time before 1970 needs. "-5"
    // passes for std::int64_t; "-0", "007" and "+5" do not.
    const bool negative = std::is_signed_v<Number> && text.starts_with('-');
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
        (negative && digits == "0"))
        return std::nullopt;
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character that does not fit, so the end is checked as well:
    // "12x" would otherwise read as 12. A value too large for Number, such as 4294967296 for
    // std::uint32_t, sets error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// Field and Value differ where the state's own field is optional, as format and binding are. An
// empty value leaves the field as it was and gives false.
template <typename Field, typename Value>
bool assign(Field& field, const std::optional<Value>& value) {
    if (!value) return false;
    field = *value;
    return true;
}

// One value into the state; false when it is not one the writer writes.
bool readValue(RunState& state, std::string_view name, const std::string& value) {
    if (name == key::kDocument) {
        // Only an absolute path names the same file from any working directory.
        if (!value.starts_with('/')) return false;
        state.document = value;
        return true;
    }
    if (name == key::kDevice) return assign(state.identity.device, numberOf<std::uint64_t>(value));
    if (name == key::kInode) return assign(state.identity.inode, numberOf<std::uint64_t>(value));
    if (name == key::kSize) return assign(state.identity.size, numberOf<std::uint64_t>(value));
    if (name == key::kModified)
        return assign(state.identity.modifiedNanoseconds, numberOf<std::int64_t>(value));
    if (name == key::kDestination) {
        if (value.empty()) return false;
        state.destination = value;
        return true;
    }
    if (name == key::kFormat) return assign(state.format, formatNamed(value));
    if (name == key::kStacking) return assign(state.stacking, kStackingWords.valueOf(value));
    if (name == key::kRotateBacks) return assign(state.rotateBacks, kYesOrNo.valueOf(value));
    if (name == key::kBinding) return assign(state.binding, kBindingWords.valueOf(value));
    if (name == key::kPages) {
        // The text is kept rather than the parsed ranges; testing it here lets requestOf parse it
        // again without looking at the complaint.
        if (value.empty() || !readPageRanges(value).complaint.empty()) return false;
        state.pages = value;
        return true;
    }
    if (name == key::kCopies) {
        const auto copies = numberOf<std::uint32_t>(value);
        if (!copies || *copies == 0) return false;
        state.copies = *copies;
        return true;
    }
    if (name == key::kBatch) {
        const auto sheets = numberOf<std::uint64_t>(value);
        // A run without batches has no such line, so a zero here did not come from runStateText.
        if (!sheets || *sheets == 0) return false;
        state.batchSheets = *sheets;
        return true;
    }
    if (name == key::kNumberSheets) return assign(state.numberSheets, kYesOrNo.valueOf(value));
    if (name == key::kRaw) return assign(state.raw, kYesOrNo.valueOf(value));
    if (name == key::kPad) return assign(state.pad, kYesOrNo.valueOf(value));
    if (name == key::kQuiet) return assign(state.quiet, kYesOrNo.valueOf(value));
    if (name == key::kOption) {
        if (value.empty()) return false;
        // Each option line adds one, and their order in the file becomes their order in the list.
        state.jobOptions.push_back(value);
        return true;
    }
    if (name == key::kSheetsDone)
        return assign(state.progress.sheetsDone, numberOf<std::uint64_t>(value));
    if (name == key::kSheets) return assign(state.progress.sheets, numberOf<std::uint64_t>(value));
    return assign(state.progress.frontsUntil, numberOf<std::uint64_t>(value));
}

bool known(std::string_view name) {
    return std::find(kRequired.begin(), kRequired.end(), name) != kRequired.end() ||
           std::find(kOptional.begin(), kOptional.end(), name) != kOptional.end();
}

std::string keyLine(std::string_view name, std::string_view value) {
    return std::string(name) + " = " + escapedText(value, "", true) + "\n";
}

}  // namespace

// Compares the progress member by member too; a field left out here would let two different states
// pass as equal.
bool operator==(const RunState& a, const RunState& b) {
    return a.document == b.document && a.identity == b.identity && a.destination == b.destination &&
           a.format == b.format && a.stacking == b.stacking && a.rotateBacks == b.rotateBacks &&
           a.binding == b.binding && a.pages == b.pages && a.copies == b.copies &&
           a.batchSheets == b.batchSheets && a.numberSheets == b.numberSheets && a.raw == b.raw &&
           a.pad == b.pad && a.quiet == b.quiet && a.jobOptions == b.jobOptions &&
           a.progress.sheetsDone == b.progress.sheetsDone &&
           a.progress.frontsUntil == b.progress.frontsUntil &&
           a.progress.sheets == b.progress.sheets;
}

RunState runStateOf(const SplitRequest& request, const std::string& document,
                    const DocumentIdentity& identity, const std::string& destination) {
    // progress keeps its default, as this is the state of a run about to start;
    // StoredRun::progressed fills it in later.
    RunState state;
    state.document = document;
    state.identity = identity;
    state.destination = destination;
    state.format = request.format;
    state.stacking = request.stacking;
    state.rotateBacks = request.rotateBacks;
    state.binding = request.binding;
    state.pages = request.pagesText;
    state.copies = request.selection.copies;
    state.batchSheets = request.batchSheets;
    state.numberSheets = request.numberSheets;
    state.raw = request.raw;
    state.pad = request.pad;
    state.quiet = request.quiet;
    state.jobOptions = request.jobOptions;
    return state;
}

SplitRequest requestOf(const RunState& state) {
    SplitRequest request;
    request.document = state.document;
    request.destination = state.destination;
    request.format = state.format;
    request.stacking = state.stacking;
    // The stacking was settled when the run began and sheets may already be printed for it, so it
    // counts as given.
    request.stackingGiven = true;
    request.rotateBacks = state.rotateBacks;
    request.binding = state.binding;
    request.pagesText = state.pages;
    // An empty text means no page selection and leaves the ranges at their default.
    if (!state.pages.empty()) request.selection.ranges = readPageRanges(state.pages).ranges;
    request.selection.copies = state.copies;
    request.batchSheets = state.batchSheets;
    request.numberSheets = state.numberSheets;
    request.raw = state.raw;
    request.pad = state.pad;
    request.quiet = state.quiet;
    request.jobOptions = state.jobOptions;
    return request;
}

// Takes the text a line at a time and stops at the first fault, giving its line number; faults of
// the whole record, found after the loop, get number 0. given holds views into the caller's text,
// which must stay in place during the call.
std::variant<RunState, RunStateComplaint> readRunState(std::string_view text) {
    RunState state;
    std::vector<std::string_view> given;
    int number = 0;
    while (!text.empty()) {
        // Without a final newline end is npos: substr takes the rest as the last line and text
        // becomes empty, which ends the loop.
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that the number matches what an
        // editor shows.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        // The first = divides the line, so a value may hold others: "option = a=b" leaves "a=b" as
        // the escaped value.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return RunStateComplaint{number,
                                     "not a name = value or a # comment: " + quotedWord(line)};
        const std::string_view name = trimmed(line.substr(0, equals));
        if (!known(name)) return RunStateComplaint{number, "unknown name " + quotedWord(name)};
        // Only option may repeat; for any other name the later line would silently win.
        if (name != key::kOption && std::find(given.begin(), given.end(), name) != given.end())
            return RunStateComplaint{number, quotedWord(name) + " is given twice"};
        // Trimmed before it is unescaped, so blanks that come out of an escape stay part of the
        // value.
        const std::string_view escaped = trimmed(line.substr(equals + 1));
        const auto value = unescapedText(escaped, "");
        if (!value || !readValue(state, name, *value))
            return RunStateComplaint{number,
                                     "not a " + std::string(name) + ": " + quotedWord(escaped)};
        given.push_back(name);
    }
    // A record cut short or edited may lack a line, and its field would still hold a default that
    // looks like a real value.
    for (const std::string_view name : kRequired)
        if (std::find(given.begin(), given.end(), name) == given.end())
            return RunStateComplaint{0, "no " + quotedWord(name)};
    // A sheet is done only once its front is printed, so 6 sheets done with fronts until 4 cannot
    // be. Equal counts are allowed: no sheet then waits for its back.
    if (state.progress.frontsUntil < state.progress.sheetsDone)
        return RunStateComplaint{0, "fronts-until is before sheets-done"};
    return state;
}

// The required names are written whatever their value, the others only when they are set.
// readRunState accepts the names in another order too; only the order among the option lines
// carries meaning.
std::string runStateText(const RunState& state) {
    std::string text(kWrittenBy);
    text += keyLine(key::kDocument, state.document);
    text += keyLine(key::kDevice, std::to_string(state.identity.device));
    text += keyLine(key::kInode, std::to_string(state.identity.inode));
    text += keyLine(key::kSize, std::to_string(state.identity.size));
    text += keyLine(key::kModified, std::to_string(state.identity.modifiedNanoseconds));
    text += keyLine(key::kDestination, state.destination);
    if (state.format) text += keyLine(key::kFormat, formatName(*state.format));
    text += keyLine(key::kStacking, kStackingWords.wordOf(state.stacking));
    text += keyLine(key::kRotateBacks, kYesOrNo.wordOf(state.rotateBacks));
    if (state.binding) text += keyLine(key::kBinding, kBindingWords.wordOf(*state.binding));
    if (!state.pages.empty()) text += keyLine(key::kPages, state.pages);
    text += keyLine(key::kCopies, std::to_string(state.copies));
    if (state.batchSheets != 0) text += keyLine(key::kBatch, std::to_string(state.batchSheets));
    if (state.numberSheets) text += keyLine(key::kNumberSheets, "yes");
    if (state.raw) text += keyLine(key::kRaw, "yes");
    if (state.pad) text += keyLine(key::kPad, "yes");
    if (state.quiet) text += keyLine(key::kQuiet, "yes");
    for (const std::string& option : state.jobOptions) text += keyLine(key::kOption, option);
    text += keyLine(key::kSheetsDone, std::to_string(state.progress.sheetsDone));
    text += keyLine(key::kFrontsUntil, std::to_string(state.progress.frontsUntil));
    // A total of 0 is left out, and howFar then shows no "of" part.
    if (state.progress.sheets > 0)
        text += keyLine(key::kSheets, std::to_string(state.progress.sheets));
    return text;
}

}  // namespace morvane

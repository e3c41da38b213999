/*
 * Builds the sentences about kept runs and their damage as strings and leaves the writing to the
 * callers. Messages go through complaintLine, while the lines of the list are assembled here with
 * their own newline. The reasons from unreadable and tooLarge are bare fragments, because they
 * become the complaint of a damaged record. howFar turns the half-open sheet counts of a progress
 * into numbers from 1.
 */
#include "cli/resume_texts.hpp"

#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/quoted_names.hpp"

namespace morvane::resume_texts {

namespace {

std::string line(std::string_view text) { return complaintLine({}, text); }

// Sheets [first, end) numbered from 1: "sheet 4", "sheets 1-6".
std::string sheets(std::uint64_t first, std::uint64_t end, std::string_view one,
                   std::string_view many) {
    // end is exclusive and counts from 0, so it is already the last sheet's number from 1: [3, 4)
    // is sheet 4, [6, 9) is 7-9.
    if (end - first == 1) return std::string(one) + " " + std::to_string(end);
    return std::string(many) + " " + std::to_string(first + 1) + "-" + std::to_string(end);
}

std::string whereIsWrong(const RunStateComplaint& damage) {
    return damage.line == 0 ? damage.complaint
                            : "line " + std::to_string(damage.line) + ": " + damage.complaint;
}

}  // namespace

std::string nowhereToKeep() {
    return line(
        "this run is kept nowhere, as neither XDG_STATE_HOME nor HOME is an absolute path: if "
        "it stops, it cannot be taken up with --resume");
}

std::string notKept() { return line("if this run stops, it cannot be taken up with --resume"); }

std::string unreadable(int systemError) {
    return std::string("it cannot be read (") + std::strerror(systemError) + ")";
}

std::string tooLarge() { return "it is too large to be the record of a run"; }

std::string noneKept() { return line("no stopped run of --print is kept"); }

std::string noneKeptOf(const std::string& document) {
    return line("no stopped run of " + quotedName(document) + " is kept");
}

std::string nameTheDocument() {
    return line(
        "more than one stopped run is kept: name the document of the one to take up, as in "
        "morvane --print --resume DOCUMENT");
}

std::string changedSinceStopped(const std::string& document) {
    return line(quotedName(document) +
                " has changed since its run was stopped: print it again with --print");
}

std::string damaged(const std::string& path, const RunStateComplaint& damage) {
    return complaintLine(ShownFile::named(path),
                         "damaged record, not taken up: " + whereIsWrong(damage));
}

std::string howFar(const RunProgress& progress) {
    const std::uint64_t done = progress.sheetsDone;
    const std::uint64_t fronts = progress.frontsUntil;
    const std::string ofAll =
        progress.sheets > 0 ? " of " + std::to_string(progress.sheets) : std::string();
    // readRunState refuses fronts-until below sheets-done, so in a record no fronts means no
    // finished sheets either.
    if (fronts == 0) return "nothing printed yet";
    std::string text;
    if (done > 0) text = sheets(0, done, "sheet", "sheets") + ofAll + " done";
    // Fronts past the finished sheets still wait for their backs. With 12 sheets, 6 done and
    // fronts until 9, the text is "sheets 1-6 of 12 done, fronts of 7-9 printed".
    if (fronts > done) {
        if (!text.empty()) text += ", ";
        text += sheets(done, fronts, "the front of sheet", "fronts of") + " printed";
    }
    return text;
}

std::string listed(const RunState& state) {
    return quotedName(state.document) + " to " + quotedName(state.destination) + ": " +
           howFar(state.progress) + "\n";
}

std::string listedDamaged(const std::string& path, const RunStateComplaint& damage) {
    return quotedName(path) + ": damaged, never taken up: " + whereIsWrong(damage) + "\n";
}

std::string list(const std::vector<KeptRun>& runs) {
    std::string lines;
    for (const KeptRun& run : runs)
        lines += run.state ? listed(*run.state) : listedDamaged(run.path, run.damage);
    return lines;
}

}  // namespace morvane::resume_texts

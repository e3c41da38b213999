/*
 * Finds a stopped run, checks its document and prints on from the recorded progress. The kept runs
 * are read once and the choice points into that vector, so it has to outlive the resumed printing.
 * Both checks come before any record is written or any page printed, and each refusal ends with
 * status 1.
 */
#include "cli/resume_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/print_command.hpp"
#include "cli/resume_texts.hpp"
#include "cli/run_choice.hpp"
#include "cli/run_records.hpp"
#include "cli/standard_error.hpp"

namespace morvane {

namespace {

void say(std::string_view line) { writeAllTo(STDERR_FILENO, line); }

int showTheList(const std::vector<KeptRun>& runs) {
    // An empty list is no failure: the notice goes to standard error and standard output stays
    // empty for whatever reads it.
    if (runs.empty()) {
        say(resume_texts::noneKept());
        return 0;
    }
    if (writeAllTo(STDOUT_FILENO, resume_texts::list(runs))) return 0;
    say(complaintLine({}, std::string("write error: ") + std::strerror(errno)));
    return 1;
}

int resume(const ResumeRequest& request) {
    const RunRecords records(RunRecords::defaultDirectory());
    const std::vector<KeptRun> runs = records.all();
    if (request.list) return showTheList(runs);
    const RunChoice choice = chooseRun(runs, request.document);
    if (choice.run == nullptr) {
        say(choice.refusal);
        return 1;
    }
    const RunState& state = *choice.run->state;
    // Shown as the user named it, else as the record has it.
    const std::string shown = request.document.value_or(state.document);
    if (const auto refusal = documentRefusal(state, shown)) {
        say(*refusal);
        return 1;
    }
    SplitRequest again = requestOf(state);
    again.document = shown;
    // Quiet if either the stopped run or this call asked for it.
    again.quiet = again.quiet || request.quiet;
    const std::function<void(std::string_view)> sayLine = say;
    // Takes its own copy of the state and advances the progress there, while `state` stays at the
    // starting point.
    StoredRun record(records, state, sayLine);
    // A record under another name (copied or renamed by hand) goes on under its own, so that
    // the run's end removes it.
    if (choice.run->path != records.pathOf(state.document, state.destination) && record.keep())
        ::unlink(choice.run->path.c_str());
    return resumePrinting(again, {state.progress, record});
}

}  // namespace

int resumeFromCommandLine(const ResumeRequest& request) noexcept {
    try {
        return resume(request);
    } catch (const std::exception& failure) {
        say(complaintLine({}, failure.what()));
        return 1;
    }
}

}  // namespace morvane

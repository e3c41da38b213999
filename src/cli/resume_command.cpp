#include "cli/resume_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/command_messages.hpp"
#include "cli/print_command.hpp"
#include "cli/resume_texts.hpp"
#include "cli/run_records.hpp"
#include "cli/standard_error.hpp"
#include "files/file_errors.hpp"

namespace morvane {

namespace {

void say(std::string_view line) { writeAllTo(STDERR_FILENO, line); }

std::string listOf(const std::vector<KeptRun>& runs) {
    std::string list;
    for (const KeptRun& run : runs)
        list += run.state ? resume_texts::listed(*run.state)
                          : resume_texts::listedDamaged(run.path, run.damage);
    return list;
}

int showTheList(const std::vector<KeptRun>& runs) {
    if (runs.empty()) {
        say(resume_texts::noneKept());
        return 0;
    }
    if (writeAllTo(STDOUT_FILENO, listOf(runs))) return 0;
    say(complaintLine({}, std::string("write error: ") + std::strerror(errno)));
    return 1;
}

// The run to take up: the one there is, or the last written of the document named.
const KeptRun* chosenRun(const std::vector<KeptRun>& runs, const ResumeRequest& request) {
    if (!request.document) {
        if (runs.empty()) {
            say(resume_texts::noneKept());
            return nullptr;
        }
        if (runs.size() > 1) {
            say(resume_texts::nameTheDocument());
            say(listOf(runs));
            return nullptr;
        }
        return &runs.front();
    }
    const std::string document = absolutePathOf(*request.document);
    for (const KeptRun& run : runs)
        if (run.state && run.state->document == document) return &run;
    say(resume_texts::noneKeptOf(*request.document));
    return nullptr;
}

int resume(const ResumeRequest& request) {
    const RunRecords records(RunRecords::defaultDirectory());
    const std::vector<KeptRun> runs = records.all();
    if (request.list) return showTheList(runs);
    const KeptRun* run = chosenRun(runs, request);
    if (run == nullptr) return 1;
    if (!run->state) {
        say(resume_texts::damaged(run->path, run->damage));
        return 1;
    }
    const RunState& state = *run->state;
    // Shown as the user named it, else as the record has it.
    const std::string shown = request.document.value_or(state.document);
    const auto identity = identityOf(state.document);
    if (!identity) {
        const int error = errno;
        say(errorLine(ShownFile::named(shown), errorForErrno(FileStep::Open, error), error));
        return 1;
    }
    if (*identity != state.identity) {
        say(resume_texts::changedSinceStopped(shown));
        return 1;
    }
    SplitRequest again = requestOf(state);
    again.document = shown;
    again.quiet = again.quiet || request.quiet;
    const std::function<void(std::string_view)> sayLine = say;
    StoredRun record(records, state, sayLine);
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

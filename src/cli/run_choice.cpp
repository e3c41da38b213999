/*
 * Picks the run to resume and compares its document with the recorded identity, giving refusals
 * back as text for the caller to write. The chosen pointer refers into the caller's vector.
 */
#include "cli/run_choice.hpp"

#include <cerrno>

#include "cli/command_messages.hpp"
#include "cli/resume_texts.hpp"
#include "files/file_errors.hpp"

namespace morvane {

RunChoice chooseRun(const std::vector<KeptRun>& runs, const std::optional<std::string>& document) {
    if (!document) {
        if (runs.empty()) return {nullptr, resume_texts::noneKept()};
        if (runs.size() > 1)
            return {nullptr, resume_texts::nameTheDocument() + resume_texts::list(runs)};
        if (!runs.front().state)
            return {nullptr, resume_texts::damaged(runs.front().path, runs.front().damage)};
        return {&runs.front(), {}};
    }
    const std::string path = absolutePathOf(*document);
    // The first match is the newest, as the list is sorted; a damaged record has no document to
    // match and is passed over.
    for (const KeptRun& run : runs)
        if (run.state && run.state->document == path) return {&run, {}};
    return {nullptr, resume_texts::noneKeptOf(*document)};
}

std::optional<std::string> documentRefusal(const RunState& state, const std::string& shown) {
    const auto identity = identityOf(state.document);
    if (!identity) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        return errorLine(ShownFile::named(shown), errorForErrno(FileStep::Open, error), error);
    }
    if (*identity != state.identity) return resume_texts::changedSinceStopped(shown);
    return std::nullopt;
}

}  // namespace morvane

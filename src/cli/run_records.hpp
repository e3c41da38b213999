#pragma once
// The stopped runs of --print, one file each in $XDG_STATE_HOME/morvane/runs/ (else
// ~/.local/state/morvane/runs/), named from the document's path and the destination, so that a
// new run of the same document to the same printer takes the place of the old one. Each is
// written whole at every step and removed when its run ends well.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/print_flow.hpp"
#include "cli/run_state.hpp"

namespace morvane {

// One file of the directory, read.
struct KeptRun {
    std::string path;
    std::optional<RunState> state;  // empty: damaged, and never run
    RunStateComplaint damage;       // what is wrong with it, when it is damaged
    std::int64_t writtenNanoseconds = 0;
};

class RunRecords {
public:
    // Empty, which keeps nothing, without an absolute XDG_STATE_HOME or HOME.
    static std::string defaultDirectory();

    explicit RunRecords(std::string directory) : directory_(std::move(directory)) {}
    const std::string& directory() const { return directory_; }

    // The file of a run of `document` (an absolute path) to `destination`.
    std::string pathOf(const std::string& document, const std::string& destination) const;
    // Every record there is, the last written first; none when the directory is missing.
    std::vector<KeptRun> all() const;
    // The line for standard error that says why it could not be written; the old file is then
    // as it was.
    std::optional<std::string> write(const RunState& state) const;

private:
    std::string directory_;
};

// The file's identity as a record keeps it; nothing with errno when it cannot be stat'ed.
std::optional<DocumentIdentity> identityOf(const std::string& path);
// `name` as an absolute path, symbolic links followed where it exists.
std::string absolutePathOf(const std::string& name);

// A run's record kept in its file: written at each step, removed when the run ends well. Once a
// write fails, `say` is told (once), the file is removed, rather than left to take up a run
// from where it no longer stands, and nothing more is kept.
class StoredRun final : public RunRecord {
public:
    StoredRun(RunRecords records, RunState state, std::function<void(std::string_view)> say);
    // Writes the record as it stands now; false (and said) when it cannot be.
    bool keep();
    bool kept() const override { return kept_; }
    void progressed(const RunProgress& now) override;
    void finished() override;

private:
    RunRecords records_;
    RunState state_;
    std::function<void(std::string_view)> say_;
    bool kept_ = true;
};

}  // namespace morvane

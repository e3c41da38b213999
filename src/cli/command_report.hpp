#pragma once
// What a command-line split tells the user on standard error: the progress line while it runs,
// the summary and the warnings after it, one line for whatever ended it, and the exit status.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_messages.hpp"
#include "cli/progress_line.hpp"
#include "split/document_formats.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

class SplitOutputs;

// What a complete split found, for a caller that goes on with its outputs (printing).
struct SplitOutcome {
    DocumentFormat format = DocumentFormat::FormFeed;
    std::uint64_t pages = 0;
    bool padded = false;
    bool landscape = false;   // the first page is wider than tall (never for form feeds)
    bool evenTurned = false;  // the even pages were turned 180° in the output
    // What the split took of the document; a form-feed split takes every page as it is.
    PagesTaken taken = {};
};

// The end of a complete split, as the report needs it.
struct SplitEnd {
    SplitOutcome outcome;
    bool wholeDocument = false;           // split by its format's own pages, not by form feeds
    bool withoutFormFeeds = false;        // bytes came but not one form feed
    std::optional<std::string> repaired;  // what was wrong with a damaged document
};

class CommandReport {
public:
    CommandReport(const std::string& document, bool quiet);

    // The names that lines show with words after them: the outputs', the document's copy.
    void nameOutputs(const SplitOutputs* outputs) { outputs_ = outputs; }
    void nameCopy(const std::string& path) { copyPath_ = path; }

    void beginPhase(std::optional<std::uint64_t> total);
    void showProgress(std::uint64_t done);

    // The lines after a complete split; with outcome given, the summary is left to the caller
    // and the outcome filled in instead.
    void finished(const SplitEnd& end, SplitOutcome* outcome);
    // The line for the exception in flight and the exit status it ends the command with: 1 after
    // an error, 128+n after signal n.
    int failed() noexcept;

    // A file as the lines show it: standard input and the copy of it by what they are, every
    // other name in the shell's quoting, with the outputs' own words after theirs.
    ShownFile shown(const std::string& name) const;
    void say(std::string_view line);

private:
    const std::string& document_;
    bool quiet_;
    const SplitOutputs* outputs_ = nullptr;
    std::string copyPath_;  // the copy of a document read in order, once it is made
    std::optional<ProgressLine> progress_;
};

}  // namespace morvane

#include "cli/command_split.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "cli/command_messages.hpp"
#include "cli/progress_line.hpp"
#include "cli/standard_error.hpp"
#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/aligned_bytes.hpp"
#include "files/file_errors.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "files/system_calls.hpp"
#include "split/document_formats.hpp"
#include "split/form_feed.hpp"
#include "split/reversed_pages.hpp"
#include "split/split_events.hpp"

namespace morvane {

namespace {

constexpr int kSpoolCopy = 2;
// Files past the 2 GiB that the full-screen program's positions reach are split here.
constexpr std::int64_t kNoPositionLimit = std::numeric_limits<std::int64_t>::max();
constexpr std::string_view kStandardInputShown = "standard input";
constexpr std::string_view kDiscarded = "/dev/null";
constexpr std::size_t kSpoolBlock = 256 * 1024;

// The document must exist: a script's mistyped name is an error, not an empty document.
void requireExisting(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 || errno != ENOENT) return;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    raiseFailure(
        {kDocumentSlot, FileStep::Open, ENOENT,
         ::stat(directory.c_str(), &info) == 0 ? error::kFileNotFound : error::kPathNotFound,
         path});
}

// A symbolic link whose target does not exist: writing through it would make a file wherever the
// link points.
bool isDanglingSymlink(const std::string& path) {
    struct stat link {};
    struct stat target {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
           ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
}

// What is left to read of standard input when it is a file, for the progress line.
std::optional<std::uint64_t> standardInputLeft() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0 || at > info.st_size) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size - at);
}

// The progress line is redrawn in place and erased with the usual erase-to-line-end sequence; a
// terminal that says it is dumb (or says nothing) may not know it, and gets no progress line.
bool terminalCanErase() {
    const char* terminal = std::getenv("TERM");
    return terminal != nullptr && *terminal != '\0' && std::string_view(terminal) != "dumb";
}

// A refusal of the command line's own, reported as it stands.
struct Refusal {
    std::optional<std::string> name;
    std::string complaint;
};

class CommandSplit final : public SplitEvents {
public:
    explicit CommandSplit(const SplitRequest& request) : request_(request) {
        if (!request.quiet && ::isatty(STDERR_FILENO) == 1 && terminalCanErase())
            progress_.emplace([](std::string_view text) { writeAllTo(STDERR_FILENO, text); },
                              ProgressClock::now());
    }

    int run() noexcept {
        try {
            try {
                split();
                return 0;
            } catch (const std::bad_alloc&) {
                raiseError(error::kOutOfMemory);
            }
        } catch (const FileError& failed) {
            const FileFailure& failure = failed.failure();
            say(errorLine(shown(failure.name), failure.error, failure.systemError));
            return 1;
        } catch (const ProgramEnd& end) {
            if (progress_) progress_->erase();
            if (end.way() == ProgramEnd::Way::Signal) return 128 + end.code();
            say(errorLine({}, end.code(), 0));
            return 1;
        } catch (const Refusal& refusal) {
            if (progress_) progress_->erase();
            say(complaintLine(refusal.name ? std::optional(shown(*refusal.name)) : std::nullopt,
                              refusal.complaint));
            return 1;
        }
    }

private:
    void split() {
        openFiles();
        if (spooling_) copyStandardInput();
        splitForward();
        const std::uint64_t pages = tally_.pages();
        const bool padded = request_.pad && pages % 2 == 1;
        if (request_.reverseEven) {
            beginPhase(static_cast<std::uint64_t>(files_.position(kEvenSlot)) + (padded ? 1 : 0));
            writeEvenPagesReversed({files_, files_.position(kDocumentSlot), pages,
                                    tally_.endsInsidePage, reversed_, request_.pad},
                                   [this] { showProgress(reversed_.position(kEvenSlot)); });
        } else if (padded) {
            files_.writeByte(kEvenSlot, kFormFeed);
        }
        checkTermination();
        closeFiles();
        if (progress_) progress_->erase();
        if (request_.quiet) return;
        say(summaryLine(shown(request_.document), shown(request_.odd), shown(request_.even),
                        {pages, padded}));
        if (pages > 0 && tally_.formFeeds == 0)
            say(noFormFeedLine(shown(request_.document), shown(request_.odd)));
    }

    void openFiles() {
        if (request_.document == kStandardInputName) {
            const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
            if (input < 0) failToOpen(kDocumentSlot, request_.document, FileStep::Open, errno);
            spooling_ = request_.reverseEven;
            (spooling_ ? spool_ : files_)
                .adoptDescriptor(kDocumentSlot, input, Reading::InOrder, request_.document);
            total_ = standardInputLeft();
        } else {
            requireExisting(request_.document);
            files_.openSlot(kDocumentSlot, request_.document, Naming::AsPath);
            if (files_.isRegularFile(kDocumentSlot))
                total_ = static_cast<std::uint64_t>(files_.knownLength(kDocumentSlot));
        }
        for (const std::string* output : {&request_.odd, &request_.even})
            if (isDanglingSymlink(*output))
                throw Refusal{*output, "not writing through dangling symlink"};
        files_.openSlot(kOddSlot, request_.odd, Naming::AsPath);
        FileSlots& even = request_.reverseEven ? reversed_ : files_;
        even.openSlot(kEvenSlot, request_.even, Naming::AsPath);
        refuseSameFiles(even);
        // The forward pass of --reverse-even writes only the odd pages; the even ones go nowhere
        // on it.
        if (request_.reverseEven) files_.openSlot(kEvenSlot, kDiscarded, Naming::AsPath);
    }

    // An output that is the document would overwrite pages before they are read, and ODD the
    // same file as EVEN would keep only the pages written last: both are refused before a byte
    // is written, by the identities of the open files, so that hard links and symbolic links
    // count. Only regular files can spoil each other so (both outputs may be /dev/null). An
    // output this command made is taken away again.
    void refuseSameFiles(const FileSlots& even) {
        const FileSlots& document = spooling_ ? spool_ : files_;
        const auto identity = [](const FileSlots& slots, int slot) {
            return slots.isRegularFile(slot) ? slots.identity(slot) : std::nullopt;
        };
        const auto documentFile = identity(document, kDocumentSlot);
        const auto oddFile = identity(files_, kOddSlot);
        const auto evenFile = identity(even, kEvenSlot);
        const auto same = [](const auto& a, const auto& b) { return a && b && *a == *b; };
        const auto refuse = [&](const std::string& first, const std::string& second) {
            if (files_.createdByOpening(kOddSlot)) ::unlink(request_.odd.c_str());
            if (even.createdByOpening(kEvenSlot)) ::unlink(request_.even.c_str());
            throw Refusal{std::nullopt, shown(first).text() + " and " + shown(second).text() +
                                            " are the same file"};
        };
        if (same(documentFile, oddFile)) refuse(request_.document, request_.odd);
        if (same(documentFile, evenFile)) refuse(request_.document, request_.even);
        if (same(oddFile, evenFile)) refuse(request_.odd, request_.even);
    }

    // Standard input, which can be read only once, into a temporary file that no name refers to
    // once it is made, so that it goes whichever way the command ends.
    void copyStandardInput() {
        const char* directory = std::getenv("TMPDIR");
        spoolPath_ = directory != nullptr && *directory != '\0' ? directory : "/tmp";
        if (spoolPath_.back() != '/') spoolPath_ += '/';
        spoolPath_ += "morvane-XXXXXX";
        const std::string pattern = spoolPath_;
        const int fd = ::mkostemp(spoolPath_.data(), O_CLOEXEC);
        if (fd < 0) {
            spoolPath_.clear();
            failToOpen(kSpoolCopy, pattern, FileStep::Create, errno);
        }
        ::unlink(spoolPath_.c_str());
        spool_.adoptDescriptor(kSpoolCopy, fd, Reading::AtPositions, spoolPath_);

        beginPhase(total_);
        const AlignedBytes block(kSpoolBlock);
        for (;;) {
            const std::size_t got =
                spool_.readBlock(kDocumentSlot, std::span(block.data(), kSpoolBlock));
            if (got == 0) break;
            const RunOutcome outcome =
                spool_.writeRun(kSpoolCopy, std::span<const std::uint8_t>(block.data(), got));
            if (outcome.failure) spool_.failWrite(*outcome.failure);
            showProgress(static_cast<std::uint64_t>(spool_.position(kDocumentSlot)));
            checkTermination();
        }
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) failToOpen(kDocumentSlot, request_.document, FileStep::Open, errno);
        files_.adoptDescriptor(kDocumentSlot, copy, Reading::AtPositions, request_.document);
        total_ = static_cast<std::uint64_t>(spool_.position(kSpoolCopy));
        spool_.closeSlot(kDocumentSlot);
        spool_.closeSlot(kSpoolCopy);
    }

    void splitForward() {
        beginPhase(total_);
        splitterFor(DocumentFormat::FormFeed)(files_, *this, tally_);
    }

    // The split's reports: the count is the splitter's, the line follows the document's bytes.
    void pageBreaks(std::size_t) override {}
    void blockDone(std::int64_t position, std::size_t) override {
        showProgress(static_cast<std::uint64_t>(position));
    }

    [[noreturn]] static void failToOpen(int slot, const std::string& name, FileStep step,
                                        int systemError) {
        raiseFailure({slot, step, systemError, errorForErrno(step, systemError), name});
    }

    void closeFiles() {
        for (int slot : {kDocumentSlot, kOddSlot, kEvenSlot}) files_.closeSlot(slot);
        reversed_.closeSlot(kEvenSlot);
    }

    void beginPhase(std::optional<std::uint64_t> total) {
        if (progress_) progress_->beginPhase(total, ProgressClock::now());
    }

    void showProgress(std::uint64_t done) {
        if (progress_) progress_->update(done, ProgressClock::now());
    }

    // A file as the lines show it: standard input and the copy of it by what they are, every
    // other name in the shell's quoting.
    ShownFile shown(const std::string& name) const {
        if (name == kStandardInputName) return ShownFile::called(kStandardInputShown);
        if (!spoolPath_.empty() && name == spoolPath_)
            return ShownFile::named(name).with(" (the copy of standard input)");
        return ShownFile::named(name);
    }

    void say(std::string_view line) {
        if (progress_) progress_->erase();
        writeAllTo(STDERR_FILENO, line);
    }

    const SplitRequest& request_;
    FileSlots files_{realSystemCalls(), kNoPositionLimit};     // document, odd file, even file
    FileSlots reversed_{realSystemCalls(), kNoPositionLimit};  // the even file, written backwards
    FileSlots spool_{realSystemCalls(), kNoPositionLimit};     // standard input and its copy
    bool spooling_ = false;
    std::string spoolPath_;  // the copy of standard input, once it is made
    std::optional<std::uint64_t> total_;
    PageTally tally_;
    std::optional<ProgressLine> progress_;
};

}  // namespace

int splitFromCommandLine(const SplitRequest& request) noexcept {
    try {
        CommandSplit split(request);
        return split.run();
    } catch (...) {
        writeAllTo(STDERR_FILENO, errorLine({}, error::kOutOfMemory, 0));
        return 1;
    }
}

}  // namespace morvane

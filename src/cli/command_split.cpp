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
#include "cli/reversed_pages.hpp"
#include "cli/standard_error.hpp"
#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "screen/text_screen.hpp"
#include "split/aligned_bytes.hpp"
#include "split/file_errors.hpp"
#include "split/file_slots.hpp"
#include "split/output.hpp"
#include "split/page_splitter.hpp"
#include "split/system_calls.hpp"

namespace morvane {

namespace {

constexpr int kDocument = 1;
constexpr int kOdd = slotOf(Output::Odd);
constexpr int kEven = slotOf(Output::Even);
constexpr int kSpoolCopy = 2;
constexpr std::uint8_t kFormFeed = 12;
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
    raiseError(::stat(directory.c_str(), &info) == 0 ? error::kFileNotFound : error::kPathNotFound);
}

bool sameFileByName(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What is left to read of standard input when it is a file, for the progress line.
std::optional<std::uint64_t> standardInputLeft() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0 || at > info.st_size) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size - at);
}

// A refusal of the command line's own, reported as it stands.
struct Refusal {
    std::string name;
    std::string complaint;
};

class CommandSplit {
public:
    explicit CommandSplit(const SplitRequest& request)
        : request_(request),
          documentShown_(request.document == kStandardInputName ? std::string(kStandardInputShown)
                                                                : request.document) {
        state_.oddName = request.odd;
        state_.evenName = request.even;
        if (!request.quiet && ::isatty(STDERR_FILENO) == 1)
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
        } catch (const ProgramEnd& end) {
            if (progress_) progress_->erase();
            if (end.way() == ProgramEnd::Way::Signal) return 128 + end.code();
            say(errorLine(blamedName(), end.code(), blamedReason()));
            return 1;
        } catch (const Refusal& refusal) {
            if (progress_) progress_->erase();
            say(complaintLine(refusal.name, refusal.complaint));
            return 1;
        }
    }

private:
    void split() {
        openFiles();
        if (spooling_) copyStandardInput();
        splitForward();
        const std::uint64_t pages = state_.formFeeds + (state_.endsInsidePage ? 1 : 0);
        const bool padded = request_.pad && pages % 2 == 1;
        if (request_.reverseEven) {
            beginPhase(static_cast<std::uint64_t>(files_.position(kEven)) + (padded ? 1 : 0));
            writeEvenPagesReversed({files_, files_.position(kDocument), pages,
                                    state_.endsInsidePage, reversed_, request_.pad},
                                   [this] { showProgress(reversed_.position(kEven)); });
        } else if (padded) {
            files_.writeByte(kEven, kFormFeed);
        }
        checkTermination();
        closeFiles();
        if (progress_) progress_->erase();
        if (request_.quiet) return;
        say(summaryLine(documentShown_, request_.odd, request_.even, {pages, padded}));
        if (pages > 0 && state_.formFeeds == 0) say(noFormFeedLine(documentShown_, request_.odd));
    }

    void openFiles() {
        fallbackName_ = documentShown_;
        if (request_.document == kStandardInputName) {
            const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
            if (input < 0) raiseError(errorForErrno(FileStep::Open, errno));
            spooling_ = request_.reverseEven;
            (spooling_ ? spool_ : files_).adoptDescriptor(kDocument, input, Reading::InOrder);
            total_ = standardInputLeft();
        } else {
            requireExisting(request_.document);
            files_.openSlot(kDocument, request_.document, Naming::AsPath);
            if (files_.isRegularFile(kDocument))
                total_ = static_cast<std::uint64_t>(files_.knownLength(kDocument));
        }
        files_.openSlot(kOdd, request_.odd, Naming::AsPath);
        if (!request_.reverseEven) {
            files_.openSlot(kEven, request_.even, Naming::AsPath);
            return;
        }
        reversed_.openSlot(kEven, request_.even, Naming::AsPath);
        // The even pages are read back from the document after the odd ones are written, and
        // written from the front while the document's front is still to be read.
        if (!spooling_)
            for (const std::string* output : {&request_.odd, &request_.even})
                if (sameFileByName(request_.document, *output))
                    throw Refusal{*output,
                                  "is the document itself; --reverse-even needs the document "
                                  "apart from its outputs"};
        // The forward pass writes only the odd pages; the even ones go nowhere on it.
        files_.openSlot(kEven, kDiscarded, Naming::AsPath);
    }

    // Standard input, which can be read only once, into a temporary file that no name refers to
    // once it is made, so that it goes whichever way the command ends.
    void copyStandardInput() {
        const char* directory = std::getenv("TMPDIR");
        spoolName_ = directory != nullptr && *directory != '\0' ? directory : "/tmp";
        if (spoolName_.back() != '/') spoolName_ += '/';
        spoolName_ += "morvane-XXXXXX";
        fallbackName_ = spoolName_;
        const int fd = ::mkostemp(spoolName_.data(), O_CLOEXEC);
        if (fd < 0) raiseError(errorForErrno(FileStep::Create, errno));
        ::unlink(spoolName_.c_str());
        spoolName_ += " (the copy of standard input)";
        spool_.adoptDescriptor(kSpoolCopy, fd, Reading::AtPositions);

        beginPhase(total_);
        const AlignedBytes block(kSpoolBlock);
        for (;;) {
            const std::size_t got =
                spool_.readBlock(kDocument, std::span(block.data(), kSpoolBlock));
            if (got == 0) break;
            const RunOutcome outcome =
                spool_.writeRun(kSpoolCopy, std::span<const std::uint8_t>(block.data(), got));
            if (outcome.error != 0) spool_.failWrite(kSpoolCopy, outcome.error);
            showProgress(static_cast<std::uint64_t>(spool_.position(kDocument)));
            checkTermination();
        }
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) raiseError(errorForErrno(FileStep::Open, errno));
        files_.adoptDescriptor(kDocument, copy, Reading::AtPositions);
        total_ = static_cast<std::uint64_t>(spool_.position(kSpoolCopy));
        spool_.closeSlot(kDocument);
        spool_.closeSlot(kSpoolCopy);
    }

    void splitForward() {
        fallbackName_ = {};
        beginPhase(total_);
        splitPages(files_, screen_, state_, [this] {
            showProgress(static_cast<std::uint64_t>(files_.position(kDocument)));
        });
    }

    void closeFiles() {
        for (int slot : {kDocument, kOdd, kEven}) files_.closeSlot(slot);
        reversed_.closeSlot(kEven);
    }

    void beginPhase(std::optional<std::uint64_t> total) {
        if (progress_) progress_->beginPhase(total, ProgressClock::now());
    }

    void showProgress(std::uint64_t done) {
        if (progress_) progress_->update(done, ProgressClock::now());
    }

    void say(std::string_view line) {
        if (progress_) progress_->erase();
        writeAllTo(STDERR_FILENO, line);
    }

    // The name of the file whose operation failed, as the user gave it.
    std::string blamedName() const {
        if (const int slot = spool_.lastFailure().slot; slot != 0)
            return slot == kDocument ? std::string(kStandardInputShown) : spoolName_;
        if (const int slot = reversed_.lastFailure().slot; slot != 0) return request_.even;
        switch (files_.lastFailure().slot) {
            case kDocument: return documentShown_;
            case kOdd: return request_.odd;
            case kEven: return request_.reverseEven ? std::string(kDiscarded) : request_.even;
            default: return fallbackName_;
        }
    }

    int blamedReason() const {
        for (const FileSlots* slots : {&spool_, &reversed_, &files_})
            if (slots->lastFailure().slot != 0) return slots->lastFailure().systemError;
        return 0;
    }

    const SplitRequest& request_;
    std::string documentShown_;
    FileSlots files_{realSystemCalls(), kNoPositionLimit};     // document, odd file, even file
    FileSlots reversed_{realSystemCalls(), kNoPositionLimit};  // the even file, written backwards
    FileSlots spool_{realSystemCalls(), kNoPositionLimit};     // standard input and its copy
    bool spooling_ = false;
    std::string spoolName_;
    std::string fallbackName_;
    std::optional<std::uint64_t> total_;
    TextScreen screen_;  // the split's progress rows, which nobody sees here
    SplitState state_;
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

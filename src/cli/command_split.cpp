#include "cli/command_split.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "cli/command_messages.hpp"
#include "cli/progress_line.hpp"
#include "cli/quoted_names.hpp"
#include "cli/standard_error.hpp"
#include "cli/temporary_files.hpp"
#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/aligned_bytes.hpp"
#include "files/file_errors.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/replacement_file.hpp"
#include "files/slot_numbers.hpp"
#include "files/system_calls.hpp"
#include "split/document_formats.hpp"
#include "split/form_feed.hpp"
#include "split/reversed_pages.hpp"
#include "split/split_events.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

namespace {

constexpr int kSpoolCopy = 2;
// Files past the 2 GiB that the full-screen program's positions reach are split here.
constexpr std::int64_t kNoPositionLimit = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kSpoolBlock = 256 * 1024;
constexpr int kPipeBuffer = 1 << 20;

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

// A document that can only be read in order: a pipe, a socket or a terminal.
bool isStream(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 &&
           (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode));
}

// A read of a pipe gives at most what its buffer holds, 64 KiB unless it is raised: a megabyte
// lets the split's blocks come fuller. Where the system refuses (past its limit for the user, more
// bytes already waiting), the pipe is read as it is.
void enlargePipe(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) &&
        ::fcntl(fd, F_GETPIPE_SZ) < kPipeBuffer)
        ::fcntl(fd, F_SETPIPE_SZ, kPipeBuffer);
}

int openForReading(const std::string& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
        checkTermination();
    }
}

std::optional<FileIdentity> identityAt(const std::string& path, bool regularOnly) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (regularOnly && !S_ISREG(info.st_mode)))
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<FileIdentity> regularFileAt(const std::string& path) {
    return identityAt(path, true);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a file stands or would be made: the file when it is a regular one, else its directory.
std::optional<FileIdentity> placeOf(const std::string& path) {
    if (auto file = regularFileAt(path)) return file;
    const std::size_t slash = path.rfind('/');
    return identityAt(slash == std::string::npos ? "." : path.substr(0, slash + 1), false);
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
    CommandSplit(const SplitRequest& request, SplitOutcome* outcome)
        : request_(request), outcome_(outcome) {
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
        } catch (const UnsplittableDocument& refused) {
            if (progress_) progress_->erase();
            say(complaintLine(shown(request_.document), refused.why + "; " + refused.remedy));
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
        openDocument();
        const DocumentFormat format = request_.format ? *request_.format : formatOfDocument();
        const Splitter splitter = splitterFor(format);
        if (const auto* whole = std::get_if<WholeSplitter>(&splitter))
            splitWhole(format, *whole);
        else
            splitByBytes(std::get<ByteSplitter>(splitter));
    }

    void splitByBytes(ByteSplitter splitter) {
        openOutputs();
        if (request_.reverseEven && readInOrder_) copyDocumentAside();
        beginPhase(total_);
        splitter(files_, *this, tally_);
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
        if (outcome_ != nullptr) {
            *outcome_ = {DocumentFormat::FormFeed, pages, padded};
            return;
        }
        if (request_.quiet) return;
        say(summaryLine(shown(request_.document), shown(request_.odd), shown(request_.even),
                        {pages, padded}));
        if (pages > 0 && tally_.formFeeds == 0)
            say(noFormFeedLine(shown(request_.document), shown(request_.odd)));
    }

    // A PDF or PostScript document is read at any place, so standard input is copied first; each
    // output is written whole under a temporary name and put in place only when both are done.
    void splitWhole(DocumentFormat format, WholeSplitter splitter) {
        if (!writesOpenOutputs()) {
            refuseDanglingOutputs();
            refuseSameNames();
        }
        if (readInOrder_) copyDocumentAside();
        std::optional<ReplacementFile> replacements[2];
        for (const auto& [slot, name] :
             {std::pair{kOddSlot, &request_.odd}, std::pair{kEvenSlot, &request_.even}}) {
            if (writesOpenOutputs()) {
                adoptOutput(files_, slot);
                continue;
            }
            // A device (/dev/null) is written as it stands: there is no file to put in its place.
            struct stat info {};
            if (::stat(name->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
                files_.openSlot(slot, *name, Naming::AsPath);
                continue;
            }
            std::optional<ReplacementFile>& replacement = replacements[slot == kOddSlot ? 0 : 1];
            replacement.emplace(slot, *name);
            files_.adoptDescriptor(slot, replacement->takeDescriptor(), Reading::AtPositions,
                                   *name);
        }
        beginPhase(total_);
        const WholeSplit split = splitter(files_, *this, {request_.reverseEven, request_.pad});
        checkTermination();
        files_.closeSlot(kOddSlot);
        files_.closeSlot(kEvenSlot);
        for (std::optional<ReplacementFile>& replacement : replacements)
            if (replacement) replacement->putInPlace();
        files_.closeSlot(kDocumentSlot);
        if (progress_) progress_->erase();
        if (!request_.quiet && split.repaired)
            say(complaintLine(shown(request_.document),
                              "warning: damaged " + std::string(formatShown(format)) +
                                  ", repaired to split it: " + *split.repaired));
        if (outcome_ != nullptr) {
            *outcome_ = {format, split.pages, split.padded};
            return;
        }
        if (request_.quiet) return;
        say(summaryLine(shown(request_.document), shown(request_.odd), shown(request_.even),
                        {split.pages, split.padded, formatShown(format)}));
    }

    // Outputs that the caller opened (unnamed temporary files) rather than names to open.
    bool writesOpenOutputs() const { return request_.oddDescriptor >= 0; }

    void adoptOutput(FileSlots& slots, int slot) {
        const int given = slot == kOddSlot ? request_.oddDescriptor : request_.evenDescriptor;
        const std::string& name = slot == kOddSlot ? request_.odd : request_.even;
        const int fd = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) failToOpen(slot, name, FileStep::Open, errno);
        slots.adoptDescriptor(slot, fd, Reading::AtPositions, name);
    }

    void openDocument() {
        if (request_.document == kStandardInputName) {
            const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
            if (input < 0) failToOpen(kDocumentSlot, request_.document, FileStep::Open, errno);
            enlargePipe(input);
            files_.adoptDescriptor(kDocumentSlot, input, Reading::InOrder, request_.document);
            readInOrder_ = true;
            total_ = standardInputLeft();
        } else if (isStream(request_.document)) {
            // A pipe or a terminal is read as it comes, as standard input is; opened for writing
            // too, a pipe would never end.
            const int input = openForReading(request_.document);
            if (input < 0) failToOpen(kDocumentSlot, request_.document, FileStep::Open, errno);
            enlargePipe(input);
            files_.adoptDescriptor(kDocumentSlot, input, Reading::InOrder, request_.document);
            readInOrder_ = true;
        } else {
            requireExisting(request_.document);
            files_.openSlot(kDocumentSlot, request_.document, Naming::AsPath);
            if (files_.isRegularFile(kDocumentSlot))
                total_ = static_cast<std::uint64_t>(files_.knownLength(kDocumentSlot));
        }
    }

    // The format that the document's first bytes tell; they are read again by the split.
    DocumentFormat formatOfDocument() {
        std::array<std::uint8_t, kFormatMarkLength> first{};
        std::size_t got = 0;
        while (got < first.size()) {
            const std::size_t now = files_.readBlock(kDocumentSlot, std::span(first).subspan(got));
            if (now == 0) break;
            got += now;
        }
        const auto read = std::span<const std::uint8_t>(first.data(), got);
        files_.putBack(kDocumentSlot, read);
        return formatOf(read);
    }

    void refuseDanglingOutputs() {
        for (const std::string* output : {&request_.odd, &request_.even})
            if (isDanglingSymlink(*output))
                throw Refusal{*output, "not writing through dangling symlink"};
    }

    void openOutputs() {
        FileSlots& even = request_.reverseEven ? reversed_ : files_;
        if (writesOpenOutputs()) {
            adoptOutput(files_, kOddSlot);
            adoptOutput(even, kEvenSlot);
        } else {
            refuseDanglingOutputs();
            files_.openSlot(kOddSlot, request_.odd, Naming::AsPath);
            even.openSlot(kEvenSlot, request_.even, Naming::AsPath);
            refuseSameFiles(even);
        }
        // The forward pass of --reverse-even writes only the odd pages; the even ones are only
        // counted on it.
        if (request_.reverseEven) files_.discardWrites(kEvenSlot, request_.even);
    }

    // An output that is the document would overwrite pages before they are read, and ODD the
    // same file as EVEN would keep only the pages written last: both are refused before a byte
    // is written, by the identities of the open files, so that hard links and symbolic links
    // count. Only regular files can spoil each other so (both outputs may be /dev/null). An
    // output this command made is taken away again.
    void refuseSameFiles(const FileSlots& even) {
        const auto identity = [](const FileSlots& slots, int slot) {
            return slots.isRegularFile(slot) ? slots.identity(slot) : std::nullopt;
        };
        refuseSame(identity(files_, kDocumentSlot), identity(files_, kOddSlot),
                   identity(even, kEvenSlot), [&] {
                       if (files_.createdByOpening(kOddSlot)) ::unlink(request_.odd.c_str());
                       if (even.createdByOpening(kEvenSlot)) ::unlink(request_.even.c_str());
                   });
    }

    // The same before anything is opened for writing, by name: a file put in place would take
    // the other's place, and two missing outputs of one name are one file too.
    void refuseSameNames() {
        const auto documentFile =
            files_.isRegularFile(kDocumentSlot) ? files_.identity(kDocumentSlot) : std::nullopt;
        refuseSame(documentFile, regularFileAt(request_.odd), regularFileAt(request_.even), [] {});
        if (!regularFileAt(request_.odd) && !regularFileAt(request_.even) &&
            placeOf(request_.odd) && placeOf(request_.odd) == placeOf(request_.even) &&
            baseName(request_.odd) == baseName(request_.even))
            throw Refusal{std::nullopt, shown(request_.odd).text() + " and " +
                                            shown(request_.even).text() + " are the same file"};
    }

    template <typename TakeBack>
    void refuseSame(const std::optional<FileIdentity>& documentFile,
                    const std::optional<FileIdentity>& oddFile,
                    const std::optional<FileIdentity>& evenFile, TakeBack takeBack) {
        const auto same = [](const auto& a, const auto& b) { return a && b && *a == *b; };
        const auto refuse = [&](const std::string& first, const std::string& second) {
            takeBack();
            throw Refusal{std::nullopt, shown(first).text() + " and " + shown(second).text() +
                                            " are the same file"};
        };
        if (same(documentFile, oddFile)) refuse(request_.document, request_.odd);
        if (same(documentFile, evenFile)) refuse(request_.document, request_.even);
        if (same(oddFile, evenFile)) refuse(request_.odd, request_.even);
    }

    // A document that can be read only once, in order (standard input, a pipe), into a temporary
    // file that no name refers to once it is made, so that it goes whichever way the command
    // ends; the split then reads the copy at any place.
    void copyDocumentAside() {
        std::string made;
        const int fd = unnamedTemporary(made);
        if (fd < 0) failToOpen(kSpoolCopy, made, FileStep::Create, errno);
        spoolPath_ = made;
        spool_.adoptDescriptor(kSpoolCopy, fd, Reading::AtPositions, spoolPath_);

        beginPhase(total_);
        const AlignedBytes block(kSpoolBlock);
        for (;;) {
            const std::size_t got =
                files_.readBlock(kDocumentSlot, std::span(block.data(), kSpoolBlock));
            if (got == 0) break;
            const RunOutcome outcome =
                spool_.writeRun(kSpoolCopy, std::span<const std::uint8_t>(block.data(), got));
            if (outcome.failure) spool_.failWrite(*outcome.failure);
            showProgress(static_cast<std::uint64_t>(files_.position(kDocumentSlot)));
            checkTermination();
        }
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) failToOpen(kDocumentSlot, request_.document, FileStep::Open, errno);
        files_.closeSlot(kDocumentSlot);
        files_.adoptDescriptor(kDocumentSlot, copy, Reading::AtPositions, request_.document);
        total_ = static_cast<std::uint64_t>(spool_.position(kSpoolCopy));
        spool_.closeSlot(kSpoolCopy);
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
        if (writesOpenOutputs() && (name == request_.odd || name == request_.even))
            return ShownFile::named(name).with(name == request_.odd ? " (the odd pages to print)"
                                                                    : " (the even pages to print)");
        if (!spoolPath_.empty() && name == spoolPath_)
            return ShownFile::named(name).with(" (the copy of " +
                                               (request_.document == kStandardInputName
                                                    ? std::string(kStandardInputShown)
                                                    : quotedName(request_.document)) +
                                               ")");
        return ShownFile::named(name);
    }

    void say(std::string_view line) {
        if (progress_) progress_->erase();
        writeAllTo(STDERR_FILENO, line);
    }

    const SplitRequest& request_;
    SplitOutcome* outcome_;
    FileSlots files_{realSystemCalls(), kNoPositionLimit};     // document, odd file, even file
    FileSlots reversed_{realSystemCalls(), kNoPositionLimit};  // the even file, written backwards
    FileSlots spool_{realSystemCalls(), kNoPositionLimit};     // the copy of the document
    bool readInOrder_ = false;  // the document is standard input, a pipe or a terminal
    std::string spoolPath_;     // the copy of such a document, once it is made
    std::optional<std::uint64_t> total_;
    PageTally tally_;
    std::optional<ProgressLine> progress_;
};

}  // namespace

int splitFromCommandLine(const SplitRequest& request, SplitOutcome* outcome) noexcept {
    try {
        CommandSplit split(request, outcome);
        return split.run();
    } catch (...) {
        writeAllTo(STDERR_FILENO, errorLine({}, error::kOutOfMemory, 0));
        return 1;
    }
}

}  // namespace morvane

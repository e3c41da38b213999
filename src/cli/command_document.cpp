/*
 * Fills the document slot either with a stream read in order or with a named file opened for
 * reading, and can swap what is there for a copy read at positions. The constructor makes that
 * choice and sets total_, the byte count progress is measured against, where it can be known.
 * format() looks at whatever bytes come next, so it belongs before other reads; it puts them back,
 * and copyAside() then still copies from the first byte.
 */
#include "cli/command_document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "cli/command_report.hpp"
#include "cli/command_request.hpp"
#include "errors/error_numbers.hpp"
#include "errors/termination.hpp"
#include "files/aligned_bytes.hpp"
#include "files/command_slots.hpp"
#include "files/document_copy.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/slot_numbers.hpp"

namespace morvane {

namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;

// The document must exist: a script's mistyped name is an error, not an empty document.
void requireExisting(const std::string& path) {
    // Any failure other than ENOENT passes here and is left for the open that follows.
    if (statusAt(path) || errno != ENOENT) return;
    raiseFailure({kDocumentSlot, FileStep::Open, ENOENT,
                  statusAt(directoryOf(path)) ? error::kFileNotFound : error::kPathNotFound, path});
}

// A document that can only be read in order: a pipe, a socket or a terminal.
bool isStream(const std::string& path) {
    const auto info = statusAt(path);
    return info && (S_ISFIFO(info->st_mode) || S_ISSOCK(info->st_mode) || S_ISCHR(info->st_mode));
}

}  // namespace

CommandDocument::CommandDocument(CommandSlots& files, const std::string& name,
                                 CommandReport& report)
    : files_(files), name_(name), report_(report) {
    const bool fromInput = name == kStandardInputName;
    if (fromInput || isStream(name)) {
        // A pipe or a terminal is read as it comes, as standard input is; opened for writing
        // too, a pipe would never end.
        const int input =
            fromInput ? duplicateDescriptor(STDIN_FILENO)
                      : openRetrying(realSystemCalls(), name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (input < 0) raiseFailure(systemFailure(kDocumentSlot, FileStep::Open, errno, name));
        enlargePipe(input);
        files_.adoptDescriptor(kDocumentSlot, input, Reading::InOrder, name);
        readsInOrder_ = true;
        if (fromInput) total_ = bytesLeftToRead(STDIN_FILENO);
        return;
    }
    requireExisting(name);
    files_.openForReading(kDocumentSlot, name);
    if (files_.isRegularFile(kDocumentSlot))
        total_ = static_cast<std::uint64_t>(files_.knownLength(kDocumentSlot));
}

DocumentFormat CommandDocument::format() {
    std::array<std::uint8_t, kFormatMarkLength> first{};
    std::size_t got = 0;
    // One read may bring fewer bytes than asked, as pipes do, so reading repeats until the mark is
    // full or a read gives 0; a short document yields a shorter span.
    while (got < first.size()) {
        const std::size_t now = files_.readBlock(kDocumentSlot, std::span(first).subspan(got));
        if (now == 0) break;
        got += now;
    }
    const auto read = std::span<const std::uint8_t>(first.data(), got);
    files_.putBack(kDocumentSlot, read);
    return formatOf(read);
}

void CommandDocument::copyAside() {
    DocumentCopy copy;
    report_.nameCopy(copy.path());
    report_.beginPhase(total_);
    const AlignedBytes block(kCopyBlock);
    for (;;) {
        const std::size_t got =
            files_.readBlock(kDocumentSlot, std::span(block.data(), kCopyBlock));
        if (got == 0) break;
        copy.append(std::span<const std::uint8_t>(block.data(), got));
        report_.showProgress(static_cast<std::uint64_t>(files_.position(kDocumentSlot)));
        // Checked after each block, so a terminating signal waits for at most 256 KiB of copying.
        checkTermination();
    }
    // The reader is obtained before the slot is closed, so a failure here raises with the input
    // still in place.
    const int reader = copy.reader();
    if (reader < 0) raiseFailure(systemFailure(kDocumentSlot, FileStep::Open, errno, name_));
    files_.closeSlot(kDocumentSlot);
    files_.adoptDescriptor(kDocumentSlot, reader, Reading::AtPositions, name_);
    // The copied length replaces the constructor's figure, which a named pipe never had.
    total_ = copy.length();
}

}  // namespace morvane

/*
 * Splits a PDF by giving the loaded module a table of callbacks for reading the document, writing
 * the outputs and asking whether to stop. The split runs in a child process where splitInChild
 * provides one, and otherwise in this process. The callbacks answer only true or false, so the
 * reason for a failure stays in a Host until the module is done. Then kept failures are raised
 * first, a termination signal comes next, and the module's own outcome is looked at last.
 */
#include "split/pdf_pages.hpp"

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/file_failure.hpp"
#include "files/file_slots.hpp"
#include "files/program_modules.hpp"
#include "files/slot_numbers.hpp"
#include "split/pdf_module.hpp"
#include "split/pdf_process.hpp"

namespace morvane {

namespace {

PdfEntry loadModule() {
    // Only a successful lookup is kept: after a failure this stays null, so the next call tries to
    // load again.
    static PdfEntry entry = nullptr;
    if (entry != nullptr) return entry;
    std::string failure;
    entry = reinterpret_cast<PdfEntry>(programModuleEntry(kPdfModuleName, kPdfEntry, failure));
    if (entry == nullptr)
        throw UnsplittableDocument{
            "this installation cannot read PDF (" + printableText(failure) + ")",
            "install morvane again, or give --format=formfeed to cut it at its bytes 12"};
    return entry;
}

// The host's side: the slots, and what went wrong on them, kept for after the module returns.
struct Host {
    FileSlots& slots;
    SplitEvents& events;
    std::optional<FileFailure> readFailure;
    std::optional<FileFailure> writeFailure;
    // Bytes written to both outputs together, for the progress.
    std::uint64_t written = 0;
};

bool readDocument(void* context, std::int64_t offset, std::uint8_t* into, std::size_t size) {
    Host& host = *static_cast<Host*>(context);
    try {
        // Each read replaces the last result, so a later success would clear a failure; the reason
        // survives because the module gives up after a false.
        host.readFailure = host.slots.readAt(kDocumentSlot, offset, std::span(into, size));
    } catch (...) {
        // No exception may cross into the module, so whatever was thrown becomes an out-of-memory
        // failure and a false.
        host.readFailure =
            FileFailure{kDocumentSlot, FileStep::Read, ENOMEM, error::kOutOfMemory, {}};
    }
    return !host.readFailure;
}

bool writeOutput(void* context, int slot, const std::uint8_t* bytes, std::size_t size) {
    Host& host = *static_cast<Host*>(context);
    try {
        RunOutcome outcome = host.slots.writeRun(slot, std::span(bytes, size));
        if (outcome.failure) {
            host.writeFailure = std::move(outcome.failure);
            return false;
        }
        // The outputs together come to about the document's size; the progress never claims
        // more than all of it.
        host.written += size;
        const auto length = static_cast<std::uint64_t>(host.slots.knownLength(kDocumentSlot));
        // With a document of 1000 bytes and 1040 written, the position told is 1000, while size is
        // still passed whole.
        host.events.blockDone(static_cast<std::int64_t>(std::min(host.written, length)), size);
        return true;
    } catch (...) {
        host.writeFailure = FileFailure{slot, FileStep::Write, ENOMEM, error::kOutOfMemory, {}};
        return false;
    }
}

bool stopping(void*) { return terminationSignal() != 0; }

std::optional<FileFailure> readFailureOf(void* context) {
    return static_cast<Host*>(context)->readFailure;
}

}  // namespace

WholeSplit splitPdf(FileSlots& slots, SplitEvents& events, const PageChoice& choice) {
    const PdfEntry split = loadModule();
    Host host{slots, events, {}, {}, 0};
    const PdfHost calls{&host, slots.knownLength(kDocumentSlot), readDocument, writeOutput,
                        stopping};
    // The request only borrows this storage, so the vector must stay unchanged until the split
    // returns.
    std::vector<PdfPageRange> ranges;
    for (const PageRange& range : choice.selection.ranges)
        ranges.push_back({range.first, range.last});
    const PdfRequest request{choice.reverseEven,
                             choice.pad,
                             choice.turnEven.portrait,
                             choice.turnEven.landscape,
                             ranges.data(),
                             ranges.size(),
                             choice.selection.copies,
                             choice.selection.firstSheet,
                             choice.selection.endSheet,
                             choice.numberSheets};
    PdfResult result{};
    if (std::optional<ChildSplit> child = splitInChild(split, calls, request, readFailureOf)) {
        // A child's read failure comes back in its result, while write failures are looked for in
        // this process's host.
        if (child->readFailure) raiseFailure(*child->readFailure);
        if (host.writeFailure) slots.failWrite(*host.writeFailure);
        checkTermination();
        // Looked at after checkTermination, so that a signal meant to end the program is not
        // blamed on the document.
        if (child->endedBy != 0)
            throw UnsplittableDocument{
                "the PDF library failed on it (" + std::string(::strsignal(child->endedBy)) + ")",
                kRemakeRemedy};
        if (!child->finished) raiseError(error::kOutOfMemory);
        result = child->result;
    } else {
        // Without a process of its own the split runs in the program's.
        split(&calls, &request, &result);
    }
    // These come before the outcome because Stopped says only that a callback refused, not why.
    if (host.readFailure) raiseFailure(*host.readFailure);
    if (host.writeFailure) slots.failWrite(*host.writeFailure);
    checkTermination();
    switch (result.outcome) {
        case PdfOutcome::Split: break;
        case PdfOutcome::Refused: throw UnsplittableDocument{result.why, result.remedy};
        // Stopped gets here only when no kept failure and no signal has explained it.
        case PdfOutcome::Stopped:
        case PdfOutcome::OutOfMemory: raiseError(error::kOutOfMemory);
    }
    WholeSplit done{
        result.pages,      result.padded,
        std::nullopt,      result.landscape,
        result.evenTurned, {result.documentPages, result.wholeSequence, result.clipped}};
    if (result.repaired[0] != '\0') done.repaired = result.repaired;
    return done;
}

}  // namespace morvane

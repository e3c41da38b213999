/*
 * Keeps the two halves of a split in temporary files whose descriptors stay open for as long as
 * the object lives. The constructor makes both files, prepare() hands duplicates to the split to
 * write, and makePdfs() may then swap each half for a PDF made from it. The names and descriptors
 * are replaced together, so anything asked afterwards speaks of the file that now stands for the
 * half.
 */
#include "cli/print_outputs.hpp"

#include <cerrno>

#include "files/command_slots.hpp"
#include "files/file_system.hpp"
#include "files/slot_numbers.hpp"
#include "files/temporary_files.hpp"
#include "print/text_pages_pdf.hpp"

namespace morvane {

PrintOutputs::PrintOutputs() {
    // Names of their own even where neither has one, for the messages to tell them apart.
    odd_ = unnamedTemporary(oddName_, "morvane-odd");
    if (odd_ >= 0) even_ = unnamedTemporary(evenName_, "morvane-even");
    // One test covers both files: when the odd one fails, the even one is never tried and even_ is
    // still -1, so errno is the first failure's.
    if (even_ < 0) failure_ = systemFailure(kOddSlot, FileStep::Create, errno, oddName_);
}

PrintOutputs::~PrintOutputs() {
    if (odd_ >= 0) closeDescriptor(odd_);
    if (even_ >= 0) closeDescriptor(even_);
}

const std::string& PrintOutputs::name(int slot) const {
    return slot == kOddSlot ? oddName_ : evenName_;
}

// Each slot writes a descriptor of its own, so that these stay open for the jobs.
void PrintOutputs::prepare(OutputSlots slots) {
    for (const int slot : {kOddSlot, kEvenSlot}) {
        CommandSlots& files = slot == kOddSlot ? slots.files : slots.even;
        const int fd = duplicateDescriptor(slot == kOddSlot ? odd_ : even_);
        if (fd < 0) raiseFailure(systemFailure(slot, FileStep::Open, errno, name(slot)));
        files.adoptDescriptor(slot, fd, Reading::AtPositions, name(slot));
    }
}

std::optional<FileFailure> PrintOutputs::makePdfs(Paper paper, bool evenUpsideDown,
                                                  std::optional<std::uint64_t> firstSheet) {
    for (const int slot : {kOddSlot, kEvenSlot}) {
        int& half = slot == kOddSlot ? odd_ : even_;
        std::string& halfName = slot == kOddSlot ? oddName_ : evenName_;
        std::string pdfName;
        const int pdf =
            unnamedTemporary(pdfName, slot == kOddSlot ? "morvane-odd-pdf" : "morvane-even-pdf");
        if (pdf < 0) return systemFailure(slot, FileStep::Create, errno, pdfName);
        const bool odd = slot == kOddSlot;
        // Only the even half can be turned, and only the odd half gets sheet numbers.
        const TextPdfResult made =
            writeTextPagesAsPdf({half, halfName, pdf, pdfName}, paper,
                                {!odd && evenUpsideDown, odd ? firstSheet : std::nullopt});
        if (made.failure) {
            closeDescriptor(pdf);
            FileFailure failure = *made.failure;
            failure.slot = slot;
            return failure;
        }
        // The split's own file is let go only once its PDF is written. A descriptor read from
        // odd() or even() before this is closed now, so callers must ask again.
        closeDescriptor(half);
        half = pdf;
        halfName = pdfName;
    }
    return std::nullopt;
}

// Compares with the current names, so after makePdfs() it is the PDFs' names that match; any other
// name gets no words.
std::string PrintOutputs::wordsAfter(const std::string& name) const {
    if (name == oddName_) return " (the odd pages to print)";
    if (name == evenName_) return " (the even pages to print)";
    return {};
}

const std::string& PrintOutputs::remedyFor(const UnsplittableDocument& refused) const {
    return refused.remedyWhenPrinting.empty() ? refused.remedy : refused.remedyWhenPrinting;
}

}  // namespace morvane

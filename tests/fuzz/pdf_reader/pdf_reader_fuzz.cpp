// The PDF module's split on any bytes, in process and with its bounds on: it ends with one of its
// outcomes, the split ones with at least one page and every output written, the refused ones with
// a reason, each text ended within its room; never a crash, a leak or a blow-up of memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "split/pdf_module.hpp"

extern "C" void morvane_split_pdf_3(const morvane::PdfHost* host,
                                    const morvane::PdfRequest* request, morvane::PdfResult* result);

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

struct Document {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t written[4];
};

bool readAt(void* context, std::int64_t offset, std::uint8_t* into, std::size_t size) {
    const Document& document = *static_cast<Document*>(context);
    require(offset >= 0 && static_cast<std::uint64_t>(offset) <= document.size &&
            size <= document.size - static_cast<std::size_t>(offset));
    std::memcpy(into, document.bytes + offset, size);
    return true;
}

bool writeAt(void* context, int slot, const std::uint8_t*, std::size_t size) {
    require(slot == 2 || slot == 3);
    static_cast<Document*>(context)->written[slot] += size;
    return true;
}

bool never(void*) { return false; }

bool ended(const char* text, std::size_t room) { return std::memchr(text, '\0', room) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the even pages' order, the pad, their turn, and a small selection:
    // from the second page on, two copies, numbered fronts, from the second sheet on; the rest
    // is the document.
    Document document{data + 1, size - 1, {}};
    const morvane::PdfHost host{&document, static_cast<std::int64_t>(document.size), readAt,
                                writeAt, never};
    const morvane::PdfPageRange fromTheSecond{2, UINT64_MAX};
    const bool ranged = (data[0] & 16) != 0;
    const morvane::PdfRequest request{(data[0] & 1) != 0,
                                      (data[0] & 2) != 0,
                                      (data[0] & 4) != 0,
                                      (data[0] & 8) != 0,
                                      ranged ? &fromTheSecond : nullptr,
                                      ranged ? 1u : 0u,
                                      (data[0] & 32) != 0 ? 2u : 1u,
                                      (data[0] & 128) != 0 ? 1u : 0u,
                                      UINT64_MAX,
                                      (data[0] & 64) != 0};
    morvane::PdfResult result{};
    morvane_split_pdf_3(&host, &request, &result);
    require(ended(result.why, sizeof result.why) && ended(result.remedy, sizeof result.remedy) &&
            ended(result.repaired, sizeof result.repaired));
    switch (result.outcome) {
        case morvane::PdfOutcome::Split:
            require(result.pages <= result.wholeSequence);
            // Pages that the selection leaves nothing of: no output is written at all.
            if (result.pages == 0 && result.documentPages > 0)
                require(document.written[2] == 0 && document.written[3] == 0);
            else
                require(result.pages > 0 && document.written[2] > 0 && document.written[3] > 0);
            break;
        case morvane::PdfOutcome::Refused: require(result.why[0] != '\0'); break;
        case morvane::PdfOutcome::Stopped: std::abort();  // the host never says no
        case morvane::PdfOutcome::OutOfMemory: break;
        default: std::abort();
    }
    return 0;
}

#pragma once
// What the program and its PDF module say to each other. The module (morvane-pdf.so, built from
// src/pdf) holds the PDF library; the program loads it only when a PDF is split, so that no other
// run pays for loading that library and the libraries it needs (about 6 ms and 300 page faults at
// every start, measured). The module has no part of the program in it: it reads the document and
// writes the outputs through the host's calls, and gives back plain values, so nothing but plain
// data and these calls crosses between the two.

#include <cstddef>
#include <cstdint>

namespace morvane {

extern "C" {

struct PdfHost {
    void* context;
    std::int64_t length;  // of the document
    // `size` bytes of the document at `offset`; false when they cannot be read (the host keeps
    // why), after which the module gives up.
    bool (*read)(void* context, std::int64_t offset, std::uint8_t* into, std::size_t size);
    // Bytes for output 2 (odd) or 3 (even), in order; false when they cannot be written or the
    // program is to stop, after which the module writes nothing more.
    bool (*write)(void* context, int slot, const std::uint8_t* bytes, std::size_t size);
    // Whether the program is to stop (a terminating signal), asked between pages.
    bool (*stopping)(void* context);
};

// A range of pages, numbered from 1, both included; last is UINT64_MAX for the document's end.
struct PdfPageRange {
    std::uint64_t first;
    std::uint64_t last;
};

struct PdfRequest {
    bool reverseEven;
    bool pad;
    // Each even page turned 180° by its rotation, for pages as tall as wide or taller
    // (turnPortrait) or wider than tall (turnLandscape), as the first page shows.
    bool turnPortrait;
    bool turnLandscape;
    // The pages taken, as PageSelection has them: rangeCount ranges (none: every page), copies,
    // and the window of sheets [firstSheet, endSheet).
    const PdfPageRange* ranges;
    std::size_t rangeCount;
    std::uint32_t copies;
    std::uint64_t firstSheet;
    std::uint64_t endSheet;
    bool numberSheets;  // each front gets its sheet's number in a margin
};

enum class PdfOutcome : int {
    Split,    // both outputs written
    Refused,  // the document cannot be split: why and remedy say so
    Stopped,  // a call of the host said no; the host knows why
    OutOfMemory,
};

struct PdfResult {
    PdfOutcome outcome;
    std::uint64_t pages;
    bool padded;
    bool landscape;               // the first page is wider than tall, as shown
    bool evenTurned;              // the even output's pages were turned
    std::uint64_t documentPages;  // as PagesTaken has them; pages is the window's sequence
    std::uint64_t wholeSequence;
    bool clipped;
    // Plain printable text, each ended by a zero byte; repaired is empty when nothing was.
    char why[512];
    char remedy[256];
    char repaired[512];
};

// The module's one entry: the split.
using PdfEntry = void (*)(const PdfHost* host, const PdfRequest* request, PdfResult* result);

}  // extern "C"

// What a user can do with a PDF that is damaged or made to harm its reader.
inline constexpr const char* kRemakeRemedy =
    "make the PDF again from its source, or save it anew from a PDF viewer, and split that";

// The module's file and the name of its entry, which carries the version of these structures.
inline constexpr const char* kPdfEntry = "morvane_split_pdf_3";
inline constexpr const char* kPdfModuleName = "morvane-pdf.so";

}  // namespace morvane

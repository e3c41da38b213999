#pragma once
// A form-feed document made into a PDF of its own: one PDF page per form-feed page (text_cells.hpp
// says what a page, a line and each byte are), its lines in Courier at the one size that
// text_page_layout.hpp gives the whole document, on the paper given. The document is read twice
// from its start, once to measure it and once to write it, and never held whole: a document of
// any size takes the same memory.

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_failure.hpp"
#include "files/system_calls.hpp"
#include "print/text_page_layout.hpp"

namespace morvane {

struct TextPdfFiles {
    int document = -1;  // read at positions, from its start
    std::string documentName;
    int pdf = -1;  // a file, written from its start and cut to the PDF's length
    std::string pdfName;
};

struct TextPdfResult {
    // The pages written. A document with none (no bytes at all) gets no PDF: nothing is written,
    // and there is nothing to send.
    std::uint64_t pages = 0;
    // What failed, with slot 0 and the name of the file it failed on; none when the PDF is whole.
    std::optional<FileFailure> failure;
};

struct TextPdfLook {
    bool upsideDown = false;  // every page shown turned 180°, by its rotation
    // Each page says its sheet's number ("sheet 7") small in the lower right margin, the first
    // page this one and each next page the next.
    std::optional<std::uint64_t> firstSheet = std::nullopt;
};

TextPdfResult writeTextPagesAsPdf(const TextPdfFiles& files, Paper paper, TextPdfLook look = {},
                                  const SystemCalls& calls = realSystemCalls());

}  // namespace morvane

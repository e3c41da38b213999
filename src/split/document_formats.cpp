#include "split/document_formats.hpp"

#include <array>

#include "split/page_splitter.hpp"
#include "split/pdf_pages.hpp"
#include "split/postscript_pages.hpp"

namespace morvane {

namespace {

struct FormatRow {
    DocumentFormat format;
    std::string_view name;   // as --format takes it
    std::string_view shown;  // as the summary says it
    std::string_view mark;   // the bytes a document of the format begins with; empty: none
    Splitter splitter;
};

// Printer languages that are not PDF or PostScript (PCL, ESC/P, plain text) have no mark that
// sets them apart, and are split at their form feeds. PostScript that does not claim to follow
// the page conventions (a bare "%!") is among them: it goes whole to the odd pages.
const std::array<FormatRow, 3> kFormats{{
    {DocumentFormat::FormFeed, "formfeed", "form feed", "", ByteSplitter{splitPages}},
    {DocumentFormat::Pdf, "pdf", "PDF", "%PDF-", WholeSplitter{splitPdf}},
    {DocumentFormat::PostScript, "postscript", "PostScript", "%!PS-Adobe-",
     WholeSplitter{splitPostScript}},
}};

const FormatRow& rowOf(DocumentFormat format) noexcept {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row;
    return kFormats[0];
}

}  // namespace

Splitter splitterFor(DocumentFormat format) noexcept { return rowOf(format).splitter; }

std::string_view formatName(DocumentFormat format) noexcept { return rowOf(format).name; }

std::string_view formatShown(DocumentFormat format) noexcept { return rowOf(format).shown; }

std::optional<DocumentFormat> formatNamed(std::string_view name) noexcept {
    for (const FormatRow& row : kFormats)
        if (row.name == name) return row.format;
    return std::nullopt;
}

DocumentFormat formatOf(std::span<const std::uint8_t> firstBytes) noexcept {
    const std::string_view start(reinterpret_cast<const char*>(firstBytes.data()),
                                 firstBytes.size());
    for (const FormatRow& row : kFormats)
        if (!row.mark.empty() && start.starts_with(row.mark)) return row.format;
    return DocumentFormat::FormFeed;
}

static_assert(kFormatMarkLength >= std::string_view("%!PS-Adobe-").size());

}  // namespace morvane

/*
 * Holds one constant table of the document formats and answers lookups in it by number, by
 * command-line name and by a document's first bytes. The lookups by number index the table
 * directly, while the other two scan its rows. Both rely on properties of the table that
 * rowsInPlace() proves while compiling, so no lookup checks them again at run time.
 */
#include "split/document_formats.hpp"

#include <array>

#include "split/page_splitter.hpp"
#include "split/pdf_pages.hpp"
#include "split/postscript_pages.hpp"

namespace morvane {

namespace {

// Printer languages that are not PDF or PostScript (PCL, ESC/P, plain text) have no mark that
// sets them apart, and are split at their form feeds. PostScript that does not claim to follow
// the page conventions (a bare "%!") is among them: it goes whole to the odd pages.
// The summary does not name it, and it goes to the print service as raw bytes, which no filter
// lays out again.
constexpr std::array<FormatRow, static_cast<std::size_t>(DocumentFormat::kCount)> kFormats{{
    {.format = DocumentFormat::FormFeed,
     .name = "formfeed",
     .alias = {},
     .shown = "",
     .mark = "",
     .splitter = ByteSplitter{splitPages},
     .printedAs = "application/vnd.cups-raw",
     .help = "  form feed (everything else: printer-ready PCL, ESC/P or text): a page is\n"
             "    everything up to and including a form feed (byte 12), and the bytes\n"
             "    after the last one if there are any. Pages are copied byte for byte; with\n"
             "    --reverse-even a last page without a form feed gets one when other pages\n"
             "    follow it, and the empty page of --pad is a lone form feed. A document\n"
             "    without any form feed is a single page. Print with lp -o raw.\n"},
    {.format = DocumentFormat::Pdf,
     .name = "pdf",
     .alias = {},
     .shown = "PDF",
     .mark = "%PDF-",
     .splitter = WholeSplitter{splitPdf},
     .printedAs = "application/pdf",
     .help = "  PDF (the file begins with %PDF-): split by its pages; ODD and EVEN are PDF\n"
             "    files with the document's title and author; the empty page of --pad is\n"
             "    as large as the last page, and a one-page document leaves EVEN a PDF\n"
             "    without pages. Print them with lp or any PDF viewer.\n"},
    {.format = DocumentFormat::PostScript,
     .name = "postscript",
     .alias = {},
     .shown = "PostScript",
     .mark = "%!PS-Adobe-",
     .splitter = WholeSplitter{splitPostScript},
     .printedAs = "application/postscript",
     .help = "  PostScript (%!PS-Adobe- with %%Page: comments): split by its page\n"
             "    comments, the prolog and setup going to both files; the empty page shows\n"
             "    nothing. PostScript without page comments is refused. Print with lp.\n"},
}};

// Evaluated by the static_assert below, so a misplaced or incomplete row stops the build instead
// of giving a wrong lookup later.
constexpr bool rowsInPlace() {
    std::size_t unmarked = 0;
    for (std::size_t at = 0; at < kFormats.size(); ++at) {
        // formatRow() uses the enum value as the index, so a row out of order would answer for
        // another format.
        if (kFormats[at].format != static_cast<DocumentFormat>(at)) return false;
        if (kFormats[at].name.empty() || kFormats[at].printedAs.empty() ||
            kFormats[at].help.empty())
            return false;
        // A longer mark could never match when formatOf() is given just kFormatMarkLength bytes.
        // The PostScript mark, at 11 characters, fills that length exactly.
        if (kFormats[at].mark.size() > kFormatMarkLength) return false;
        if (kFormats[at].mark.empty()) ++unmarked;
    }
    // With no unmarked row formatOf() would have nothing to fall back on, and with two the later
    // would silently win.
    return unmarked == 1;
}
static_assert(rowsInPlace(),
              "each format's row sits at its number and has a name, a type for printing and a "
              "paragraph of help; its mark fits in the bytes read to tell it, and one format, "
              "the one told when no mark is there, has none");

}  // namespace

// The index is not checked: format must be a real format, never kCount, which is one past the last
// row. The reference stays valid for the whole run, since the table is static.
const FormatRow& formatRow(DocumentFormat format) noexcept {
    return kFormats[static_cast<std::size_t>(format)];
}

std::span<const FormatRow> formatRows() noexcept { return kFormats; }

Splitter splitterFor(DocumentFormat format) noexcept { return formatRow(format).splitter; }

std::string_view formatName(DocumentFormat format) noexcept { return formatRow(format).name; }

std::string_view formatShown(DocumentFormat format) noexcept { return formatRow(format).shown; }

// Names are compared exactly, case included: "pdf" finds its row, "PDF" gives nullopt.
std::optional<DocumentFormat> formatNamed(std::string_view name) noexcept {
    for (const FormatRow& row : kFormats) {
        if (row.name == name) return row.format;
        for (const std::string_view alias : row.alias)
            if (alias == name) return row.format;
    }
    return std::nullopt;
}

// Input shorter than a mark cannot match it, so an empty document or one holding only "%!" comes
// out as FormFeed.
DocumentFormat formatOf(std::span<const std::uint8_t> firstBytes) noexcept {
    const std::string_view start(reinterpret_cast<const char*>(firstBytes.data()),
                                 firstBytes.size());
    const FormatRow* unmarked = nullptr;
    for (const FormatRow& row : kFormats) {
        // Every string starts with an empty mark, so this row is set aside before starts_with is
        // tried; otherwise FormFeed, first in the table, would claim every document.
        if (row.mark.empty())
            unmarked = &row;
        else if (start.starts_with(row.mark))
            return row.format;
    }
    // Never null here, because the static_assert on rowsInPlace() guarantees one row without a
    // mark.
    return unmarked->format;
}

}  // namespace morvane

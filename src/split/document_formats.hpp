#pragma once
// The kinds of document the command line splits and prints, and every fact of each in one row:
// its names, how it is told, its splitter, its type for the print service and its words in the
// help. A new kind is a splitter of its own file and one row in the table of formats.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "split/split_events.hpp"
#include "split/whole_documents.hpp"

namespace morvane {

class FileSlots;

enum class DocumentFormat : std::uint8_t {
    FormFeed,    // printer-ready bytes, a page ending at every form feed
    Pdf,         // split by its page tree
    PostScript,  // split by its page comments
    kCount       // not a format: how many there are, so that the table must have each
};

// Splits the document on slot 1 into slots 2 and 3 as its bytes come, reporting to events and
// counting in tally: the document's bytes in the outputs are exactly its pages.
using ByteSplitter = void (*)(FileSlots& slots, SplitEvents& events, PageTally& tally);
using Splitter = std::variant<ByteSplitter, WholeSplitter>;

struct FormatRow {
    DocumentFormat format;
    std::string_view name;                    // as --format takes it
    std::span<const std::string_view> alias;  // other names --format takes for it
    std::string_view shown;                   // as the summary names it ("PDF"); empty: not named
    std::string_view mark;  // the bytes a document of the format begins with; empty: none
    Splitter splitter;
    std::string_view printedAs;  // its MIME type for the print service
    std::string_view help;       // its paragraph under "Formats:" in --help
};

const FormatRow& formatRow(DocumentFormat format) noexcept;
// In the table's order: the order --format lists them in.
std::span<const FormatRow> formatRows() noexcept;

Splitter splitterFor(DocumentFormat format) noexcept;

// The format's name on the command line (--format=pdf), and as the summary names it ("PDF").
std::string_view formatName(DocumentFormat format) noexcept;
std::string_view formatShown(DocumentFormat format) noexcept;
// The format of a name or alias that --format takes.
std::optional<DocumentFormat> formatNamed(std::string_view name) noexcept;

// How many of a document's first bytes tell its format, and the format they tell: the one
// without a mark when no mark is there.
inline constexpr std::size_t kFormatMarkLength = 11;
DocumentFormat formatOf(std::span<const std::uint8_t> firstBytes) noexcept;

}  // namespace morvane

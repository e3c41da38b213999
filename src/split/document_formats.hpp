#pragma once
// The kinds of document the command line splits, and the one place that picks the splitter for
// each. A new kind is a splitter of its own file and one row in the table of formats.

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
};

// Splits the document on slot 1 into slots 2 and 3 as its bytes come, reporting to events and
// counting in tally: the document's bytes in the outputs are exactly its pages.
using ByteSplitter = void (*)(FileSlots& slots, SplitEvents& events, PageTally& tally);
using Splitter = std::variant<ByteSplitter, WholeSplitter>;

Splitter splitterFor(DocumentFormat format) noexcept;

// The format's name on the command line (--format=pdf), and as the summary shows it ("PDF").
std::string_view formatName(DocumentFormat format) noexcept;
std::string_view formatShown(DocumentFormat format) noexcept;
std::optional<DocumentFormat> formatNamed(std::string_view name) noexcept;

// How many of a document's first bytes tell its format, and the format they tell.
inline constexpr std::size_t kFormatMarkLength = 11;
DocumentFormat formatOf(std::span<const std::uint8_t> firstBytes) noexcept;

}  // namespace morvane

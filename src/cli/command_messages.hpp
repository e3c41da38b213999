#pragma once
// The lines the command line writes to standard error: errors, the summary and its warning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// What the lines call standard input, which has no name.
inline constexpr std::string_view kStandardInputShown = "standard input";

// "1 page", "37 pages".
std::string pageCount(std::uint64_t count);

// A file as the command line's lines show it: a name the user gave, in the shell's quoting
// (quotedName), or one of the command's own words for a file that has no name ("standard input"),
// which stands as it is. Lines take nothing else, so no name reaches the terminal unquoted.
class ShownFile {
public:
    static ShownFile named(std::string_view name);
    static ShownFile called(std::string_view words) { return ShownFile(std::string(words)); }
    // The same file with words of the command's own after its name.
    ShownFile with(std::string_view words) const { return ShownFile(text_ + std::string(words)); }
    const std::string& text() const { return text_; }

private:
    explicit ShownFile(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// "morvane: NAME: MESSAGE", MESSAGE being the message table's text of the error number, and the
// system's own reason in parentheses when it says more than the message does. Without a file the
// name's part is left out.
std::string errorLine(const std::optional<ShownFile>& file, std::uint16_t error, int systemError);

// "morvane: NAME: COMPLAINT" for what the command line itself refuses.
std::string complaintLine(const std::optional<ShownFile>& file, std::string_view complaint);

// What --pages and --copies made of the document, for the summary.
struct SelectionCounts {
    std::uint64_t documentPages = 0;
    std::string taken = {};  // the ranges taken ("14-48"); empty without --pages
    std::uint64_t takenPages = 0;
    std::uint32_t copies = 1;
};

struct SplitCounts {
    std::uint64_t pages = 0;
    bool padded = false;           // an empty page was added to the even pages
    std::string_view format = {};  // said before the count when not empty ("PDF")
    std::optional<SelectionCounts> selection = std::nullopt;
};

// "doc.prn: 37 pages, 19 to odd.prn, 18 to even.prn", and the empty page when there is one;
// "doc.pdf: PDF, 37 pages, ..." for a document split by its format's own pages. With a
// selection: "doc.pdf: PDF, 60 pages, pages 14-48 taken (35 pages), 2 copies: 36 to ..., 35 to
// ...", the counts after the colon being what the outputs hold.
std::string summaryLine(const ShownFile& document, const ShownFile& odd, const ShownFile& even,
                        const SplitCounts& counts);

// "morvane: warning: doc.pdf has 60 pages: --pages=50-70 taken as 50-60".
std::string rangesCutLine(const ShownFile& document, std::uint64_t documentPages,
                          std::string_view asked, std::string_view taken);
// "doc.pdf has 60 pages: --pages=70- takes none", for the error line.
std::string nothingTakenComplaint(const ShownFile& document, std::uint64_t documentPages,
                                  std::string_view asked);
// The warning for --number-sheets on a split of a form-feed document.
std::string unnumberedSheetsLine(const ShownFile& document);

// The warning for a document that holds bytes but not one form feed.
std::string noFormFeedLine(const ShownFile& document, const ShownFile& odd);

}  // namespace morvane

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

struct SplitCounts {
    std::uint64_t pages = 0;
    bool padded = false;           // an empty page was added to the even pages
    std::string_view format = {};  // said before the count when not empty ("PDF")
};

// "doc.prn: 37 pages, 19 to odd.prn, 18 to even.prn", and the empty page when there is one;
// "doc.pdf: PDF, 37 pages, ..." for a document split by its format's own pages.
std::string summaryLine(const ShownFile& document, const ShownFile& odd, const ShownFile& even,
                        const SplitCounts& counts);

// The warning for a document that holds bytes but not one form feed.
std::string noFormFeedLine(const ShownFile& document, const ShownFile& odd);

}  // namespace morvane

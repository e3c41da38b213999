#pragma once
// The lines the command line writes to standard error: errors, the summary and its warning.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// "morvane: NAME: MESSAGE", MESSAGE being the message table's text of the error number, and the
// system's own reason in parentheses when it says more than the message does. An empty name
// leaves out its part.
std::string errorLine(std::string_view name, std::uint16_t error, int systemError);

// "morvane: MESSAGE" for what the command line itself refuses.
std::string complaintLine(std::string_view name, std::string_view complaint);

struct SplitCounts {
    std::uint64_t pages = 0;
    bool padded = false;  // an empty page was added to the even pages
};

// "doc.prn: 37 pages, 19 to odd.prn, 18 to even.prn", and the empty page when there is one.
std::string summaryLine(std::string_view document, std::string_view odd, std::string_view even,
                        const SplitCounts& counts);

// The warning for a document that holds bytes but not one form feed.
std::string noFormFeedLine(std::string_view document, std::string_view odd);

}  // namespace morvane

// printers.conf's reader on any bytes: every complaint names a line the text has, in order; what
// it read has names of its own, none empty; and written out again, it reads back the same with
// no complaint, and writes the same text again, whatever bytes the names hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "cli/profile_text.hpp"

namespace {

bool same(const morvane::PrinterProfile& a, const morvane::PrinterProfile& b) {
    return a.destination == b.destination && a.uuid == b.uuid && a.stacking == b.stacking &&
           a.trayFace == b.trayFace && a.leadingEdge == b.leadingEdge &&
           a.rotateBacks == b.rotateBacks;
}

int lineCount(std::string_view text) {
    int lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const auto end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const morvane::ProfileText read = morvane::readProfileText(text);
    int last = 1;
    for (const morvane::ProfileComplaint& complaint : read.complaints) {
        check(complaint.line >= last && complaint.line <= lineCount(text));
        check(!complaint.complaint.empty());
        last = complaint.line;
    }
    std::set<std::string> names;
    for (const morvane::PrinterProfile& profile : read.profiles) {
        check(!profile.destination.empty());
        check(names.insert(profile.destination).second);
    }

    const std::string written = morvane::profileText(read.profiles);
    const morvane::ProfileText again = morvane::readProfileText(written);
    check(again.complaints.empty());
    check(again.profiles.size() == read.profiles.size());
    for (std::size_t at = 0; at < read.profiles.size(); ++at)
        check(same(again.profiles[at], read.profiles[at]));
    check(morvane::profileText(again.profiles) == written);
    return 0;
}

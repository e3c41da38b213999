#include "cli/command_messages.hpp"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "cli/command_texts.hpp"
#include "cli/quoted_names.hpp"
#include "errors/error_numbers.hpp"
#include "errors/message_table.hpp"
#include "files/file_errors.hpp"

namespace morvane {

namespace {

// The system's reason is shown when it is the reason for this error and says something the
// message does not: not where the message already gives its words ("No such file or directory"
// for a file or path not found, "No space left on device" for a full disk, "Input/output error"
// for a device error, "Cannot allocate memory" for want of memory), nor for a descriptor opened
// without the access the write needed (the message says it better). ENOSPC behind a device error
// is shown: the message alone would not say that space ran out.
bool reasonSaysMore(std::uint16_t error, int systemError) {
    struct Same {
        int systemError;
        std::uint16_t error;
    };
    static constexpr Same kSaidAlready[] = {
        {ENOENT, error::kFileNotFound}, {ENOENT, error::kPathNotFound}, {ENOSPC, error::kDiskFull},
        {EIO, error::kDeviceIoError},   {ENOMEM, error::kOutOfMemory},
    };
    if (systemError == 0 || systemError == EBADF || systemError == EINTR) return false;
    for (const Same& same : kSaidAlready)
        if (same.systemError == systemError && same.error == error) return false;
    for (FileStep step : {FileStep::Open, FileStep::Create, FileStep::Read, FileStep::Write,
                          FileStep::Cut, FileStep::Close})
        if (errorForErrno(step, systemError) == error) return true;
    return false;
}

}  // namespace

std::string pageCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " page" : " pages");
}

ShownFile ShownFile::named(std::string_view name) { return ShownFile(quotedName(name)); }

std::string errorLine(const std::optional<ShownFile>& file, std::uint16_t error, int systemError) {
    std::string message(messageText(error));
    if (reasonSaysMore(error, systemError))
        message.append(" (").append(std::strerror(systemError)) += ')';
    return complaintLine(file, message);
}

std::string complaintLine(const std::optional<ShownFile>& file, std::string_view complaint) {
    std::string line(command_texts::kProgram);
    line += ": ";
    if (file) line.append(file->text()).append(": ");
    return line.append(complaint) + "\n";
}

std::string summaryLine(const ShownFile& document, const ShownFile& odd, const ShownFile& even,
                        const SplitCounts& counts) {
    std::string line(document.text());
    line += ": ";
    if (!counts.format.empty()) line.append(counts.format) += ", ";
    if (const auto& selection = counts.selection) {
        line += pageCount(selection->documentPages);
        if (!selection->taken.empty()) {
            const bool onePage = selection->taken.find_first_of(",-") == std::string::npos;
            line.append(onePage ? ", page " : ", pages ").append(selection->taken);
            line += " taken (" + pageCount(selection->takenPages) + ")";
        }
        if (selection->copies > 1) line += ", " + std::to_string(selection->copies) + " copies";
        line += ": ";
    } else {
        line += pageCount(counts.pages) + ", ";
    }
    line += std::to_string((counts.pages + 1) / 2) + " to ";
    line.append(odd.text()) += ", " + std::to_string(counts.pages / 2);
    if (counts.padded) line += " and an empty one";
    line += " to ";
    return line.append(even.text()) + "\n";
}

std::string rangesCutLine(const ShownFile& document, std::uint64_t documentPages,
                          std::string_view asked, std::string_view taken) {
    std::string complaint("warning: ");
    complaint.append(document.text()) += " has " + pageCount(documentPages) + ": --pages=";
    complaint.append(asked).append(" taken as ").append(taken);
    return complaintLine(std::nullopt, complaint);
}

std::string nothingTakenComplaint(const ShownFile& document, std::uint64_t documentPages,
                                  std::string_view asked) {
    std::string complaint(document.text());
    complaint += " has " + pageCount(documentPages) + ": --pages=";
    return complaint.append(asked).append(" takes none");
}

std::string unnumberedSheetsLine(const ShownFile& document) {
    return complaintLine(document,
                         "warning: --number-sheets: a form-feed document's bytes cannot carry "
                         "sheet numbers; split without them");
}

std::string noFormFeedLine(const ShownFile& document, const ShownFile& odd) {
    std::string complaint("no form feed: the whole document went to ");
    complaint.append(odd.text()) += " as page 1 (PostScript and PDF files have none)";
    return complaintLine(document, complaint);
}

}  // namespace morvane

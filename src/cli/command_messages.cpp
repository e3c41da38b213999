#include "cli/command_messages.hpp"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "cli/command_texts.hpp"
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
        {ENOENT, error::kFileNotFound}, {ENOENT, error::kPathNotFound},
        {ENOSPC, error::kDiskFull},     {EIO, error::kDeviceIoError},
        {ENOMEM, error::kOutOfMemory},
    };
    if (systemError == 0 || systemError == EBADF || systemError == EINTR) return false;
    for (const Same& same : kSaidAlready)
        if (same.systemError == systemError && same.error == error) return false;
    for (FileStep step : {FileStep::Open, FileStep::Create, FileStep::Read, FileStep::Write,
                          FileStep::Cut, FileStep::Close})
        if (errorForErrno(step, systemError) == error) return true;
    return false;
}

std::string pages(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " page" : " pages");
}

}  // namespace

std::string errorLine(std::string_view name, std::uint16_t error, int systemError) {
    std::string message(messageText(error));
    if (reasonSaysMore(error, systemError))
        message.append(" (").append(std::strerror(systemError)) += ')';
    return complaintLine(name, message);
}

std::string complaintLine(std::string_view name, std::string_view complaint) {
    std::string line(command_texts::kProgram);
    line += ": ";
    if (!name.empty()) line.append(name).append(": ");
    return line.append(complaint) + "\n";
}

std::string summaryLine(std::string_view document, std::string_view odd, std::string_view even,
                        const SplitCounts& counts) {
    std::string line(document);
    line += ": " + pages(counts.pages) + ", ";
    line += std::to_string((counts.pages + 1) / 2) + " to ";
    line.append(odd) += ", " + std::to_string(counts.pages / 2);
    if (counts.padded) line += " and an empty one";
    line += " to ";
    return line.append(even) + "\n";
}

std::string noFormFeedLine(std::string_view document, std::string_view odd) {
    std::string complaint("no form feed: the whole document went to ");
    complaint.append(odd) += " as page 1 (PostScript and PDF files have none)";
    return complaintLine(document, complaint);
}

}  // namespace morvane

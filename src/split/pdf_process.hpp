#pragma once
// The PDF module's split in a child process of its own: whatever the PDF library does with a
// document made to harm it (a crash, a stack exhausted, memory without end), the program goes on
// to end the split with a line, the old outputs untouched and the temporary files removed. The
// child reads the document through the host's own call and sends the outputs' bytes, and at the
// end the module's result, through a pipe; the program writes them, so the slots and the
// progress stay the program's own.

#include <optional>
#include <string>

#include "files/file_failure.hpp"
#include "split/pdf_module.hpp"

namespace morvane {

struct ChildSplit {
    PdfResult result{};
    bool finished = false;  // the child sent its result
    int endedBy = 0;        // the signal that ended the child before it sent it, not ours
    std::optional<FileFailure> readFailure;
};

// Runs `split` in a child process: host.read there, host.write and host.stopping here. A write
// that fails or a stop ends the child at once. nullopt when no child process could be started.
std::optional<ChildSplit> splitInChild(PdfEntry split, const PdfHost& host,
                                       const PdfRequest& request,
                                       std::optional<FileFailure> (*readFailure)(void* context));

}  // namespace morvane

#pragma once
// A file operation that failed, with every fact about it in one value: which slot and file, which
// step, the errno behind it and the error number that errno maps to. The slots return it where
// the caller can still mend things (a take-back after a failed write) and raise it as a FileError
// where the run ends; either way the same value reaches whoever tells the user.

#include <cstdint>
#include <string>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "files/file_errors.hpp"

namespace morvane {

struct FileFailure {
    int slot = 0;
    FileStep step = FileStep::Open;
    int systemError = 0;      // 0 when no system call refused: a bad name, a full position
    std::uint16_t error = 0;  // the error number the report and the message give
    std::string name;         // the file's name as it was given to the slot
};

// Where the full-screen program stands when this step fails on this slot: the report's statement
// location follows from the failure itself.
Place placeOf(FileStep step, int slot) noexcept;

// The ProgramEnd of a failed file operation. It is an error end like any other, so only the
// callers that name files need to know it carries the failure.
class FileError : public ProgramEnd {
public:
    explicit FileError(FileFailure failure)
        : ProgramEnd(
              Way::Error, failure.error,
              {kProgramSegment, static_cast<std::uint16_t>(placeOf(failure.step, failure.slot))}),
          failure_(std::move(failure)) {}

    const FileFailure& failure() const noexcept { return failure_; }

private:
    FileFailure failure_;
};

// The failure of a system call on a slot's file, its errno mapped to the error number by the step.
FileFailure systemFailure(int slot, FileStep step, int systemError, std::string name);

[[noreturn]] void raiseFailure(FileFailure failure);

}  // namespace morvane

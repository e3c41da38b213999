#pragma once
// Which error number a refusal or failure of the file system becomes. Every errno the slots can
// meet is decided in one table, by the step that met it.

#include <cstdint>

namespace morvane {

enum class FileStep : std::uint8_t {
    Open,    // opening an existing file, in any of the three kinds of access
    Create,  // creating a missing file
    Read,
    Write,
    Cut,
    Close,
};

std::uint16_t errorForErrno(FileStep step, int errnoValue) noexcept;

// Whether a refused open may be tried again with less access (writing only, then reading only).
bool refusalAllowsLessAccess(int errnoValue) noexcept;

}  // namespace morvane

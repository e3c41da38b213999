#pragma once
// The print service, opened from the module of its backend (print_backends.cpp has the table of
// backends, each a module of its own).

#include <memory>

#include "print/print_service.hpp"

namespace morvane {

// Throws PrintError, of the no-service kind, when the module cannot be loaded.
std::unique_ptr<PrintService> openPrintService();

}  // namespace morvane

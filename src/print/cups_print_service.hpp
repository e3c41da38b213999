#pragma once
// The print service of CUPS, from the print module that this loads (it throws PrintError, of
// the no-service kind, when the module cannot be loaded).

#include <memory>

#include "print/print_service.hpp"

namespace morvane {

std::unique_ptr<PrintService> cupsPrintService();

}  // namespace morvane

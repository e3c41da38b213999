/*
 * Gives two libcups calls one name each, choosing at compile time by the version of the CUPS
 * headers.
 */
#include "cups/cups_calls.hpp"

#include <cups/cups.h>

namespace morvane::cups_calls {

#if CUPS_VERSION_MAJOR > 2 || (CUPS_VERSION_MAJOR == 2 && CUPS_VERSION_MINOR >= 5)
const char* server() { return cupsGetServer(); }
const char* lastError() { return cupsGetErrorString(); }
#else
const char* server() { return cupsServer(); }
const char* lastError() { return cupsLastErrorString(); }
#endif

}  // namespace morvane::cups_calls

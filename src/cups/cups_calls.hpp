#pragma once
// The calls of libcups whose names change between CUPS 2.4 and 2.5 (cupsServer becomes
// cupsGetServer, cupsLastErrorString cupsGetErrorString), each in one place.

namespace morvane::cups_calls {

// The server libcups talks to: CUPS_SERVER, client.conf, or the local socket.
const char* server();
// The words of the last failed call.
const char* lastError();

}  // namespace morvane::cups_calls

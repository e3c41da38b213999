#pragma once
// Why a print server cannot be reached. libcups tells a failed connection only as "Host is
// down", whatever the cause; this tries the server's addresses itself and names what stopped
// the last one ("Connection refused", "No such file or directory").

#include <string>

namespace morvane::cups_connect {

// The reason, in the system's words, that no address of the server (a host name, an address or
// a local socket's path) at the port takes a connection; `otherwise` when one does now, or when
// the addresses cannot even be had.
std::string failureReason(const std::string& server, int port, const std::string& otherwise);

}  // namespace morvane::cups_connect

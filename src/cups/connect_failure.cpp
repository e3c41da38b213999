/*
 * Finds out why a server is unreachable by connecting to each of its addresses in turn, until one
 * accepts or the list ends. The connections are closed at once; only the error matters.
 */
#include "cups/connect_failure.hpp"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace morvane::cups_connect {

namespace {

// A host that never answers is given this long, after libcups's own wait has ended already.
constexpr int kTryMilliseconds = 5000;

// 0 when the address takes a connection, else the error that stopped it.
int tryAddress(const http_addr_t& address) {
    // Non-blocking, so that connect returns at once and poll sets the limit on the wait.
    const int fd = ::socket(address.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    int error = 0;
    if (::connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int ready = 0;
            while ((ready = ::poll(&wait, 1, kTryMilliseconds)) < 0 && errno == EINTR) {
            }
            // Writable only means the attempt is over. SO_ERROR tells how it went and replaces
            // EINPROGRESS, with 0 for a connection made.
            socklen_t size = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
    }
    ::close(fd);
    return error;
}

}  // namespace

std::string failureReason(const std::string& server, int port, const std::string& otherwise) {
    const std::string service = std::to_string(port);
    const std::unique_ptr<http_addrlist_t, decltype(&httpAddrFreeList)> addresses(
        httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str()), httpAddrFreeList);
    int last = 0;
    for (const http_addrlist_t* at = addresses.get(); at != nullptr; at = at->next)
        if ((last = tryAddress(at->addr)) == 0) return otherwise;
    // Still 0 only when there was no address to try. If the first was refused and the second timed
    // out, the timeout is told.
    return last != 0 ? std::strerror(last) : otherwise;
}

}  // namespace morvane::cups_connect

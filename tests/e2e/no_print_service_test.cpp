// `morvane --print` when the print service cannot be reached: the line says where the program
// looked, as CUPS_SERVER says it, and the system's reason, and nothing is sent.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "e2e/morvane_run.hpp"
#include "e2e/terminal_session.hpp"
#include "support/temp_files.hpp"

namespace morvane::e2e {
namespace {

using testing::TempDir;

// A loopback port that is bound but never listened on, so that a connection to it is refused
// and no other program takes the port meanwhile.
class ClosedPort {
public:
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 &&
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A local socket's file that nobody listens on any more.
bool leaveDeadSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

struct UnreachableCase {
    const char* name;
    // The server to name in CUPS_SERVER, made ready in the directory; the line names it so.
    std::function<std::string(const TempDir&, const ClosedPort&)> server;
    const char* reason;
};
void PrintTo(const UnreachableCase& c, std::ostream* out) { *out << c.name; }

class NoPrintService : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(NoPrintService, SaysWhereItLookedAndWhy) {
    const UnreachableCase& c = GetParam();
    TempDir dir;
    ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    Launch launch = morvane();
    launch.arguments = {"--print", "-d", "q", "doc"};
    launch.files["doc"] = "one\ftwo\f";
    const std::string server = c.server(dir, closed);
    launch.environment["CUPS_SERVER"] = server;
    launch.environment["CUPS_SERVERROOT"] = dir.path().string();
    TerminalSession term(launch);
    const auto status = term.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << term.transcript();
    const std::string line = "morvane: no print service: CUPS cannot be reached at " +
                             server + " (" + c.reason +
                             "); is it installed and running?";
    EXPECT_NE(term.transcript().find(line), std::string::npos)
        << "wanted: " << line << "\ngot: " << term.transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NoPrintService,
    ::testing::Values(
        UnreachableCase{
            "closed_loopback_port",
            [](const TempDir&, const ClosedPort& closed) {
                return "127.0.0.1:" + std::to_string(closed.port());
            },
            "Connection refused"},
        UnreachableCase{"missing_socket",
                        [](const TempDir& dir, const ClosedPort&) { return dir.file("cups.sock"); },
                        "No such file or directory"},
        UnreachableCase{"socket_nobody_listens_on",
                        [](const TempDir& dir, const ClosedPort&) {
                            return leaveDeadSocket(dir.file("cups.sock")) ? dir.file("cups.sock")
                                                                          : std::string("?");
                        },
                        "Connection refused"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvane::e2e

#pragma once
// A print service of the test's own: a cupsd started as the test's child with everything under a
// temporary directory (no /etc/cups, no /var/spool/cups, no systemd), and a stand-in network
// printer on a loopback port that keeps what each connection brought as one job.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/needs.hpp"
#include "support/temp_files.hpp"

extern char** environ;

namespace morvane::testing {

// Waits (up to a generous bound) until `condition` holds; false if it never did.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A network printer on a loopback port of its own: every connection it accepts is read until the
// peer closes it, and what came is one job.
class StandInPrinter {
public:
    StandInPrinter() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0 ||
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;  // port() stays 0
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInPrinter() {
        if (thread_.joinable()) {
            const char stop = 's';
            while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
            }
            thread_.join();
        }
        for (int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }
    StandInPrinter(const StandInPrinter&) = delete;
    StandInPrinter& operator=(const StandInPrinter&) = delete;

    // 0 when it could not listen.
    int port() const { return port_; }

    // The finished jobs, in the order their connections closed.
    std::vector<std::string> jobs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_;
    }

    // How many connections it has accepted, finished or not.
    std::size_t connections() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return connections_;
    }

    // When the first byte of each connection came, in the order they came: for the benches, which
    // time how soon a job starts to reach the printer.
    std::vector<std::chrono::steady_clock::time_point> firstBytes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return firstBytes_;
    }

    // Waits (generously, up to `limit`) until `count` jobs are finished.
    bool waitForJobs(std::size_t count,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
    }

    // From now on connections are accepted but never read, nor closed: a printer that stopped
    // answering. A sender blocks once the socket buffers are full, or waits for an end that never
    // comes.
    void stopReading() {
        reading_ = false;
        const char wake = 'w';
        while (::write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
        }
    }
    // The printer answers again: what its connections hold is read on, and they end as before.
    void resumeReading() {
        reading_ = true;
        const char wake = 'w';
        while (::write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
        }
    }

private:
    struct Connection {
        int fd;
        std::string bytes;
    };

    void serve() {
        std::vector<Connection> open;
        for (;;) {
            const bool reading = reading_;
            std::vector<pollfd> waits = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            // A connection left out of the set is not even watched for its end, or poll would
            // report the hang-up over and over.
            if (reading)
                for (const Connection& connection : open)
                    waits.push_back({connection.fd, POLLIN, 0});
            if (::poll(waits.data(), waits.size(), -1) < 0) continue;
            if (waits[0].revents != 0) {
                char reason = 0;
                if (::read(wake_[0], &reason, 1) == 1 && reason == 's') break;
                continue;
            }
            if (waits[1].revents != 0) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    open.push_back({fd, {}});
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++connections_;
                }
            }
            for (std::size_t i = waits.size(); i-- > 2;) {
                if (waits[i].revents == 0) continue;
                Connection& connection = open[i - 2];
                char buffer[65536];
                const ssize_t got = ::read(connection.fd, buffer, sizeof buffer);
                if (got > 0) {
                    if (connection.bytes.empty()) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        firstBytes_.push_back(std::chrono::steady_clock::now());
                    }
                    connection.bytes.append(buffer, static_cast<std::size_t>(got));
                    continue;
                }
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                ::close(connection.fd);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    jobs_.push_back(std::move(connection.bytes));
                }
                changed_.notify_all();
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i - 2));
            }
        }
        for (const Connection& connection : open) ::close(connection.fd);
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> reading_{true};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> jobs_;
    std::vector<std::chrono::steady_clock::time_point> firstBytes_;
    std::size_t connections_ = 0;
    std::thread thread_;
};

// Where the CUPS programs are; the probe and the runs look in these directories and no others,
// since an ordinary user's PATH often lacks the sbin ones.
inline std::string cupsProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    for (const char* directory : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(directory) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Whether cupsd, the tools the tests run and the socket backend are all here.
inline bool cupsAvailable() {
    for (const char* name : {"cupsd", "lpadmin", "lpstat", "lp", "cancel", "cupsenable",
                             "cupsdisable", "cupsaccept", "cupsreject", "ipptool"})
        if (cupsProgram(name).empty()) return false;
    return ::access("/usr/lib/cups/backend/socket", X_OK) == 0;
}

// The PPD of cups-filters' generic PDF printer, a driver that hands on PDF.
inline constexpr const char* kPdfPrinterPpd =
    "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// Whether a queue with a driver can filter PostScript and PDF here: CUPS's pstops, the
// PDF filters of cups-filters and its PPDs, and ghostscript, which pdftops runs and which the
// tests read the printed pages back with.
inline bool filtersAvailable() {
    for (const char* filter : {"pstops", "pdftopdf", "pdftops"})
        if (::access((std::string("/usr/lib/cups/filter/") + filter).c_str(), X_OK) != 0)
            return false;
    return ::access(kPdfPrinterPpd, R_OK) == 0 && ::access("/usr/bin/gs", X_OK) == 0;
}

// One of the attributes that PrivateCups::jobAttributes read, or "(none)".
inline std::string attributeOf(const std::map<std::string, std::string>& attributes,
                               const std::string& name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? "(none)" : found->second;
}

// A cupsd of the test's own, its child, with everything under a temporary directory.
class PrivateCups {
public:
    struct Ran {
        int status;  // the exit status; -1 when a signal ended the tool
        std::string output;
    };
    // A job as lpstat lists it: its id ("q-3"), whether it is done with (printed, canceled or
    // aborted) rather than pending, held or printing, and the reasons lpstat gives for its state
    // ("job-printing" while it is sent, "none" while it waits).
    struct Job {
        std::string id;
        bool completed;
        std::string alerts;
    };

    PrivateCups() {
        socket_ = dir_.file("cups.sock");
        if (!prepare()) return;
        start();
    }
    ~PrivateCups() { stop(); }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool running() const {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
        pid_ = -1;
        failure_ = "cupsd ended (" + describe(status) + ")\n" + logTail();
        return false;
    }
    // Why it is not running, with cupsd's logs; or why addRawQueue last failed.
    const std::string& failure() const { return failure_; }
    const std::string& socket() const { return socket_; }
    std::string serverSetting() const { return "CUPS_SERVER=" + socket_; }
    // CUPS_SERVER and CUPS_SERVERROOT, for a child that should read nothing of /etc/cups either.
    std::vector<std::string> clientSettings() const {
        return {serverSetting(), "CUPS_SERVERROOT=" + dir_.file("etc")};
    }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& directory() const { return dir_.path(); }
    // cupsd's error log as it is now (empty while it had nothing to complain about).
    std::string errorLog() const { return readFile(dir_.file("log/error_log")); }

    // Runs a CUPS tool with CUPS_SERVER set to this instance and the C locale, so that its words
    // are the same everywhere; its exit status and what it wrote, both streams together.
    // `extra` settings ("HOME=...") are added to the environment, in place of any of their names.
    Ran run(const std::vector<std::string>& command,
            const std::vector<std::string>& extra = {}) const {
        if (command.empty()) return {127, "nothing to run"};
        const std::string program = cupsProgram(command[0]);
        if (program.empty()) return {127, command[0] + " is not installed"};
        std::vector<std::string> settings = environment();
        for (const std::string& setting : extra) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            std::erase_if(settings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
            settings.push_back(setting);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (std::size_t i = 1; i < command.size(); ++i)
            argv.push_back(const_cast<char*>(command[i].c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& setting : settings)
            envp.push_back(const_cast<char*>(setting.c_str()));
        envp.push_back(nullptr);

        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return {127, std::string("pipe: ") + std::strerror(errno)};
        // Only async-signal-safe calls after the fork: the stand-in printer's thread may be
        // holding a lock of the allocator's.
        const pid_t child = ::fork();
        if (child == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
            ::dup2(channel[1], STDOUT_FILENO);
            ::dup2(channel[1], STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(channel[1]);
        Ran ran{127, {}};
        if (child < 0) {
            ::close(channel[0]);
            ran.output = std::string("fork: ") + std::strerror(errno);
            return ran;
        }
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
            if (got > 0) {
                ran.output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(channel[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return ran;
    }

    // A raw queue to the printer at the port, enabled and accepting. lpadmin warns that raw
    // queues are deprecated; that is expected.
    bool addRawQueue(const std::string& name, int port) {
        const std::string device = "socket://127.0.0.1:" + std::to_string(port);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"lpadmin", "-p", name, "-E", "-v", device, "-m", "raw"},
              std::vector<std::string>{"cupsenable", name},
              std::vector<std::string>{"cupsaccept", name}}) {
            const Ran ran = run(command);
            if (ran.status != 0) {
                failure_ = command[0] + " for " + name + " ended with " +
                           std::to_string(ran.status) + ": " + ran.output;
                return false;
            }
        }
        return true;
    }

    // A queue with a driver to the printer at the port, enabled and accepting: `ppd` is a model
    // that lpadmin knows ("drv:///sample.drv/generic.ppd") or the path of a PPD file, and
    // `defaults` are the queue's own options as lpadmin -o sets them
    // ("outputorder-default=reverse", "Option1=True"), one after the other, so that an option
    // that needs an installed one (two sides, a duplexer) can follow it.
    bool addPpdQueue(const std::string& name, int port, const std::string& ppd,
                     const std::vector<std::string>& defaults = {}) {
        const std::string device = "socket://127.0.0.1:" + std::to_string(port);
        std::vector<std::vector<std::string>> commands = {
            {"lpadmin", "-p", name, "-E", "-v", device, ppd.starts_with("/") ? "-P" : "-m", ppd}};
        for (const std::string& option : defaults)
            commands.push_back({"lpadmin", "-p", name, "-o", option});
        commands.push_back({"cupsenable", name});
        commands.push_back({"cupsaccept", name});
        for (const std::vector<std::string>& command : commands) {
            const Ran ran = run(command);
            if (ran.status != 0) {
                failure_ = command[0] + " for " + name + " ended with " +
                           std::to_string(ran.status) + ": " + ran.output;
                return false;
            }
        }
        return true;
    }

    // The PPD a queue was given, as cupsd keeps it; empty for a raw queue.
    std::string ppdOf(const std::string& queue) const {
        return readFile(dir_.file("etc/ppd/" + queue + ".ppd"));
    }

    // The queue's jobs, finished or not, in the order they were sent.
    std::vector<Job> queuedJobs(const std::string& queue) const {
        std::vector<Job> found;
        const std::string prefix = queue + "-";
        const auto isId = [&](const std::string& word) {
            return word.size() > prefix.size() && word.compare(0, prefix.size(), prefix) == 0 &&
                   std::all_of(word.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                               word.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        for (const bool completed : {true, false}) {
            const Ran ran =
                run({"lpstat", "-l", "-W", completed ? "completed" : "not-completed", "-o", queue});
            std::istringstream lines(ran.output);
            std::string line;
            bool inJob = false;
            while (std::getline(lines, line)) {
                const std::string word = line.substr(0, line.find_first_of(" \t"));
                if (isId(word)) {
                    found.push_back({word, completed, {}});
                    inJob = true;
                } else if (inJob && line.rfind("\tAlerts: ", 0) == 0) {
                    found.back().alerts = line.substr(std::strlen("\tAlerts: "));
                } else if (!line.empty() && line[0] != '\t') {
                    inJob = false;
                }
            }
        }
        const auto number = [&](const Job& job) { return std::stol(job.id.substr(prefix.size())); };
        std::sort(found.begin(), found.end(),
                  [&](const Job& a, const Job& b) { return number(a) < number(b); });
        return found;
    }

    // A job's attributes as this cupsd keeps them ("job-name", "document-format"), by name, for
    // the job of lpstat's id ("q-3"), finished or not; lpstat shows neither. Empty, with
    // failure() saying why, when ipptool could not ask.
    std::map<std::string, std::string> jobAttributes(const std::string& id) const {
        return attributesOf("/jobs/" + id.substr(id.rfind('-') + 1), "Get-Job-Attributes",
                            "job-uri", id);
    }

    // A queue's attributes as this cupsd reports them ("media-default"), the same way.
    std::map<std::string, std::string> printerAttributes(const std::string& queue) const {
        return attributesOf("/printers/" + queue, "Get-Printer-Attributes", "printer-uri", queue);
    }

    // Sends a file as a raw job with lp; the job's id ("q-1"), or empty with `why` set.
    std::string sendRaw(const std::string& queue, const std::string& file,
                        std::string* why = nullptr) const {
        const Ran ran = run({"lp", "-d", queue, "-o", "raw", file});
        std::smatch match;
        if (ran.status == 0 &&
            std::regex_search(ran.output, match, std::regex("request id is (\\S+)")))
            return match[1];
        if (why != nullptr)
            *why = "lp ended with " + std::to_string(ran.status) + ": " + ran.output;
        return {};
    }

private:
    std::map<std::string, std::string> attributesOf(const std::string& path, const char* operation,
                                                    const char* uriName,
                                                    const std::string& what) const {
        std::map<std::string, std::string> attributes;
        // ipptool reaches a local socket through a host that is the socket's path, escaped.
        std::string uri = "ipp://";
        for (const char c : socket_) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') {
                uri += c;
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                uri += '%';
                uri += kHex[static_cast<unsigned char>(c) >> 4];
                uri += kHex[static_cast<unsigned char>(c) & 0xf];
            }
        }
        uri += path;
        const std::string request = dir_.file("get-attributes.test");
        writeFile(request, std::string("{\n  OPERATION ") + operation + R"(
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri )" + uriName + R"( $uri
  ATTR keyword requested-attributes all
  STATUS successful-ok
}
)");
        const Ran ran = run({"ipptool", "-t", "-v", uri, request});
        // The request's attributes come first; the answer's follow what it received.
        // ipptool also fails an answer whose values it finds fault with (a printer's, at
        // times); an answer that cupsd calls successful is kept all the same.
        const std::size_t answer = ran.output.find("RECEIVED:");
        if (answer == std::string::npos ||
            ran.output.find("status-code = successful-ok", answer) == std::string::npos) {
            failure_ = "ipptool for " + what + " ended with " + std::to_string(ran.status) + ": " +
                       ran.output;
            return attributes;
        }
        std::istringstream lines(ran.output.substr(answer));
        const std::regex attribute("^\\s+(\\S+) \\([^)]*\\) = (.*)$");
        std::smatch match;
        // An attribute that comes twice (a queue's own default media, then its PPD's) is the
        // first, as libcups finds it.
        for (std::string line; std::getline(lines, line);)
            if (std::regex_match(line, match, attribute)) attributes.emplace(match[1], match[2]);
        return attributes;
    }

    static std::string describe(int status) {
        if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
        return "status " + std::to_string(status);
    }

    static std::string lastLines(const std::string& text, std::size_t count) {
        std::size_t start = text.size();
        for (std::size_t seen = 0; start > 0 && seen <= count;)
            if (text[--start] == '\n') ++seen;
        return text.substr(start == 0 ? 0 : start + 1);
    }

    std::string logTail() const {
        std::string tail;
        const std::string errors = lastLines(errorLog(), 40);
        const std::string output = lastLines(readFile(dir_.file("log/cupsd.out")), 20);
        if (!errors.empty()) tail += "cupsd's error log ends:\n" + errors;
        if (!output.empty()) tail += "cupsd wrote:\n" + output;
        if (tail.empty()) tail = "cupsd logged nothing\n";
        return tail;
    }

    // The test's environment pointed at this instance, in the C locale. Without CUPS_SERVERROOT
    // the tools, and cupsd's own client side, would read /etc/cups: client.conf, lpoptions, the
    // PPDs of queues named alike.
    std::vector<std::string> environment() const {
        std::vector<std::string> settings;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view setting(*entry);
            const std::string_view name = setting.substr(0, setting.find('='));
            if (name != "CUPS_SERVER" && name != "CUPS_SERVERROOT" && name != "LC_ALL" &&
                name != "LANG" && name != "LANGUAGE")
                settings.emplace_back(setting);
        }
        for (const std::string& setting : clientSettings()) settings.push_back(setting);
        settings.push_back("LC_ALL=C");
        return settings;
    }

    std::string withPaths(std::string text) const {
        for (const auto& [name, value] :
             {std::pair<std::string, std::string>{"{dir}", dir_.path().string()},
              std::pair<std::string, std::string>{"{socket}", socket_}})
            for (std::size_t at = text.find(name); at != std::string::npos;
                 at = text.find(name, at + value.size()))
                text.replace(at, name.size(), value);
        return text;
    }

    // The directories and the two configuration files.
    bool prepare() {
        if (socket_.size() >= sizeof(sockaddr_un{}.sun_path)) {
            failure_ = "the socket's path is too long for a Unix socket: " + socket_;
            return false;
        }
        namespace fs = std::filesystem;
        const fs::path& root = dir_.path();
        // Under root the backends run as lp: every directory above the spool must let it
        // through, or a job is held with "Unable to open print file: Permission denied".
        if (::geteuid() == 0) {
            for (fs::path above = root.parent_path(); !above.empty(); above = above.parent_path()) {
                struct stat status {};
                if (::stat(above.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0) {
                    failure_ = above.string() +
                               " is not searchable by others, so the backends (user lp) could "
                               "not read a job under " +
                               root.string() + "; set TMPDIR elsewhere";
                    return false;
                }
                if (above == above.root_path()) break;
            }
        }
        const std::pair<const char*, fs::perms> directories[] = {
            {"etc", fs::perms(0755)},   {"etc/ssl", fs::perms(0700)},
            {"spool", fs::perms(0710)}, {"spool/tmp", fs::perms(01770)},
            {"cache", fs::perms(0770)}, {"state", fs::perms(0755)},
            {"log", fs::perms(0755)}};
        std::error_code error;
        fs::permissions(root, fs::perms(0755), error);
        for (const auto& [name, mode] : directories) {
            if (!error) fs::create_directory(root / name, error);
            if (!error) fs::permissions(root / name, mode, error);
        }
        if (error) {
            failure_ = "cannot lay out " + root.string() + ": " + error.message();
            return false;
        }

        std::string files = withPaths(R"(ServerRoot {dir}/etc
RequestRoot {dir}/spool
TempDir {dir}/spool/tmp
CacheDir {dir}/cache
StateDir {dir}/state
ServerKeychain {dir}/etc/ssl
AccessLog {dir}/log/access_log
ErrorLog {dir}/log/error_log
PageLog {dir}/log/page_log
Printcap {dir}/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
)");
        if (::geteuid() == 0) {
            files += "SystemGroup root\n";
        } else {
            // cupsd cannot switch to lp here: it and its children are this user, who is also the
            // one administering the queues.
            const passwd* user = ::getpwuid(::geteuid());
            const group* own = ::getgrgid(::getegid());
            files += "User " + (user ? std::string(user->pw_name) : std::to_string(::geteuid()));
            files += "\nGroup " + (own ? std::string(own->gr_name) : std::to_string(::getegid()));
            if (own) files += "\nSystemGroup " + std::string(own->gr_name);
            files += "\n";
        }
        writeFile(dir_.file("etc/cups-files.conf"), files);

        writeFile(dir_.file("etc/cupsd.conf"), withPaths(R"(Listen {socket}
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  # Said outright, or cupsd warns at each start that it falls back on its defaults.
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
)"));
        return true;
    }

    void start() {
        const std::string program = cupsProgram("cupsd");
        if (program.empty()) {
            failure_ = "cupsd is not installed";
            return;
        }
        const std::string dir = dir_.path().string();
        const std::string configuration = dir + "/etc/cupsd.conf";
        const std::string files = dir + "/etc/cups-files.conf";
        const std::vector<std::string> words = {program, "-f", "-c", configuration, "-s", files};
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const std::vector<std::string> settings = environment();
        std::vector<char*> envp;
        for (const std::string& setting : settings)
            envp.push_back(const_cast<char*>(setting.c_str()));
        envp.push_back(nullptr);
        const std::string logPath = dir + "/log/cupsd.out";
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log < 0) {
            failure_ = "cannot create " + logPath + ": " + std::strerror(errno);
            return;
        }
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            // A test that dies takes its cupsd along instead of leaving it running.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int nothing = ::open("/dev/null", O_RDONLY);
            if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(log);
        if (child < 0) {
            failure_ = std::string("fork: ") + std::strerror(errno);
            return;
        }
        pid_ = child;

        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            if (!running()) {
                // cupsd -f says nothing of a configuration it refuses; its test mode does.
                failure_ += "cupsd -t says: " +
                            run({program, "-t", "-c", configuration, "-s", files}).output;
                return;
            }
            // lpstat -r ends with 0 either way; only its words tell.
            if (run({"lpstat", "-r"}).output == "scheduler is running\n") return;
            if (std::chrono::steady_clock::now() > giveUp) {
                stop();
                failure_ = "cupsd did not answer on " + socket_ + " within 20 s\n" + logTail();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ::kill(pid_, SIGKILL);
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }

    TempDir dir_;
    std::string socket_;
    mutable std::string failure_;
    mutable pid_t pid_ = -1;
};

}  // namespace morvane::testing

// Skips the test when cupsd, its tools or the socket backend are missing, or fails it under CI.
#define MORVANE_NEEDS_CUPS()                           \
    MORVANE_NEEDS(::morvane::testing::cupsAvailable(), \
                  "CUPS (cupsd, lpadmin, lpstat, lp, ipptool and the socket backend)")

// The same for a test that also prints through the filters of a queue with a driver.
#define MORVANE_NEEDS_CUPS_FILTERS()                      \
    MORVANE_NEEDS_CUPS();                                 \
    MORVANE_NEEDS(::morvane::testing::filtersAvailable(), \
                  "cups-filters (pstops, pdftopdf, pdftops, its PPDs) or ghostscript")

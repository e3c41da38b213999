// MORVANE on large documents, every way a user runs it, against cp. In each round of a case:
//   - interactive: the real binary in a pseudo-terminal of its own, its questions answered as
//     typed keys, timed from the last Enter to the program's end (the farewell screen drawn and
//     the process gone);
//   - command line: `morvane -q DOC ODD EVEN`, `morvane -q --reverse-even DOC ODD EVEN`, and
//     `cat DOC | morvane -q - ODD EVEN` (timed from the start of both to MORVANE's end);
//   - `cp --reflink=never DOC COPY` and a plain read/write loop of 256 KiB blocks.
// Every run writes into fresh files. The turns of a round come in a shuffled order (a seeded
// std::mt19937, the same orders for a case whichever cases run): on this machine a command's
// time depends on what ran just before it.
//
// Printed per case: the best and the median time of each turn; the ratios, each the median of
// the rounds' ratios: interactive / cp and command line / cp (both against the case's target),
// --reverse-even / command line (at most 1.6) and pipe / file (at most 1.3); and the peak
// resident memory (wait4) of every MORVANE turn, under 16 MiB. At the end, one table of them all.
//
// A run that takes longer than kRunLimit is killed and counts as the limit, and its turn is left
// out of the case's later rounds, so that a slow path cannot keep the bench from ending. A
// MORVANE run that fails (the full-screen program's 63 Bad record number on outputs past 2 GiB,
// say) is reported and its turn left out the same way.
//
// The documents lie in a temporary directory beside the ones the runs write into, on the same
// file system, flushed to the disk before timing, and are removed at the end, also after Ctrl-C
// (which ends the run under way, as it ends the bench).
//
// The sound is off (MORVANE_SOUND=off, as in the end-to-end tests): the tunes play before the
// timed part, and a sound device would only add noise.
//
// Usage: morvane_binary_bench [path of morvane]
//   MORVANE_BENCH_ROUNDS  the rounds of each case (7; the 4 GiB case runs at most 5)
//   MORVANE_BENCH_CASES   the cases to run: a comma list of case numbers or of words of their
//                         names, e.g. "1,3" or "64-byte" (all of them)

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_session.hpp"

extern char** environ;

namespace morvane::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::Launch;
using e2e::TerminalSession;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kGiB = 1024 * kMiB;
constexpr std::size_t kCopyBlock = 256 * 1024;
constexpr auto kRunLimit = std::chrono::minutes(5);
constexpr unsigned kSeed = 2026;

struct Case {
    const char* name;
    std::size_t size;
    std::size_t pageLength;  // 0: no form feed at all
    double target;           // interactive and command line: at most this many times cp
    int mostRounds;          // 0: as many as asked
};

const Case kCases[] = {
    {"1 GiB, 4 KiB pages", 1 * kGiB, 4096, 0.65, 0},
    // A round of this one takes about as long as all the others but the last together.
    // Past the 2 GiB that the full-screen program reads: the command line's turns only.
    {"4 GiB, 64 KiB pages", 4 * kGiB, 64 * 1024, 0.65, 5},
    {"256 MiB, 64-byte pages", 256 * kMiB, 64, 0.85, 0},
    {"256 MiB, no form feed", 256 * kMiB, 0, 1.0, 0},
    {"64 MiB, 1-byte pages", 64 * kMiB, 1, 2.0, 0},
};
constexpr double kReverseTarget = 1.6;  // --reverse-even / the plain command line
constexpr double kPipeTarget = 1.3;     // from a pipe / from the file
constexpr double kMemoryTargetMiB = 16;

struct Stop {};  // Ctrl-C or another ending signal: unwinds, removing what was made

// SIGINT, SIGTERM and SIGHUP are held back and looked at between runs, so that every file made
// here is removed on the way out. The commands started here get them at once (Ctrl-C reaches
// them too), which ends the run under way.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    return set;
}

void stopIfAsked() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&pending, signal)) throw Stop{};
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// A command that failed because Ctrl-C reached it too is a stop, not a failure.
[[noreturn]] void failUnlessStopped(const std::string& what) {
    stopIfAsked();
    fail(what);
}

class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const char* prefix) {
        std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp: " + std::string(strerror(errno)));
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A page-aligned buffer: the kernel copies into it at full speed on every processor.
struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t size)
        : bytes(static_cast<char*>(std::aligned_alloc(4096, size))), length(size) {
        if (bytes == nullptr) fail("out of memory");
    }
    ~AlignedBuffer() { std::free(bytes); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    char* bytes;
    std::size_t length;
};

void writeAll(int fd, const char* bytes, std::size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write " + name + ": " + strerror(errno));
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Lines of printable text in pages of `pageLength` bytes, each ended by a form feed. The file is
// flushed to the disk before any timing, so that its write-back does not run during the rounds.
void makeDocument(const fs::path& path, const Case& c) {
    AlignedBuffer chunk(kMiB);
    for (std::size_t i = 0; i < chunk.length; ++i)
        chunk.bytes[i] = i % 80 == 79 ? '\n' : static_cast<char>(' ' + (i * 7 + i / 97) % 95);
    if (c.pageLength != 0)
        for (std::size_t i = c.pageLength - 1; i < chunk.length; i += c.pageLength)
            chunk.bytes[i] = '\f';
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("create " + path.string() + ": " + strerror(errno));
    FileDescriptor closing(fd);
    for (std::size_t done = 0; done < c.size; done += chunk.length) {
        writeAll(fd, chunk.bytes, chunk.length, path.string());
        if (done % (256 * kMiB) == 0) stopIfAsked();
    }
    if (::fsync(fd) != 0) fail("fsync " + path.string());
}

// Reads the whole document once, untimed: pages of the page cache are taken back now and then
// here even with memory to spare, and a turn that found some gone would time the disk.
void loadIntoMemory(const fs::path& path) {
    static AlignedBuffer chunk(kMiB);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open " + path.string() + ": " + strerror(errno));
    FileDescriptor closing(fd);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.bytes, chunk.length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read " + path.string() + ": " + strerror(errno));
        if (n == 0) return;
    }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- the turns -------------------------------------------------------------------------------

enum Turn { kInteractive, kCommandLine, kReverseEven, kFromPipe, kCp, kReadWrite, kTurnCount };

const char* const kTurnNames[kTurnCount] = {
    "interactive",        "morvane -q",         "morvane -q --reverse-even",
    "cat | morvane -q -", "cp --reflink=never", "read/write",
};

bool isMorvane(int turn) { return turn <= kFromPipe; }

// The full-screen program counts file positions up to 2,147,483,647: a larger document is for
// the command line only.
bool fitsTheScreenProgram(const Case& c) { return c.size <= 2'147'483'647; }

struct Run {
    double seconds;
    bool cut;  // stopped at kRunLimit: `seconds` is the limit
    long peakMemoryKiB;
    std::string failure;  // the first line of what went wrong; no time then
};

Run cutRun(long peakMemoryKiB) { return {seconds(kRunLimit), true, peakMemoryKiB, {}}; }

int cellCount(std::string_view utf8) {
    int cells = 0;
    for (unsigned char c : utf8) cells += (c & 0xC0) != 0x80 ? 1 : 0;
    return cells;
}

// The prompt is shown and the visible cursor waits right after it.
bool waitForPrompt(TerminalSession& term, int row, int column, std::string_view prompt) {
    const int cells = cellCount(prompt);
    return term.waitFor([&] {
        return term.text(row, column, cells) == prompt && term.cursorRow() == row &&
               term.cursorColumn() == column + cells && term.cursorVisible();
    });
}

void checkWritten(const fs::path& odd, const fs::path& even, const fs::path& document,
                  const char* who) {
    const auto written = fs::file_size(odd) + fs::file_size(even);
    if (written != fs::file_size(document))
        fail(std::string(who) + " wrote " + std::to_string(written) + " bytes of " +
             std::to_string(fs::file_size(document)));
}

Run runInteractive(const std::string& binary, const fs::path& document) {
    Launch launch;
    launch.program = binary;
    TerminalSession term(launch);
    const std::string documentName = fs::relative(document, term.directory()).string();
    auto asked = [&](bool shown, const char* what) {
        if (!shown) fail(std::string("MORVANE did not ask for ") + what + "\n" + term.dump());
    };
    asked(waitForPrompt(term, 23, 26, "Press  \u00AB\u2500\u2500\u2500\u2518  To Continue"),
          "the continue key");
    term.type("\r");
    asked(waitForPrompt(term, 12, 1, "Filename to process: (include drive path)? "),
          "the document");
    term.type(documentName + "\r");
    asked(waitForPrompt(term, 15, 10, "Name for file to contain odd pages:? "), "the odd name");
    term.type("odd.prn\r");
    asked(waitForPrompt(term, 17, 9, "Name for file to contain even pages:? "), "the even name");

    // An error of the split (63 Bad record number past 2 GiB, say) is shown above this line,
    // and the program waits for a key.
    const std::string_view errorEnd = "Hit any key to return to system";
    const int errorCells = cellCount(errorEnd);
    const auto start = Clock::now();
    term.type("even.prn\r");
    const bool error = term.waitFor(
        [&] { return term.text(term.cursorRow(), 1, errorCells) == errorEnd; }, kRunLimit);
    const auto status = error || !term.ended() ? std::nullopt : term.waitForExit();
    const auto end = Clock::now();

    if (error) {
        std::string message;
        for (int row = 1; row < term.cursorRow() && message.empty(); ++row)
            if (term.rowText(row).find(" in module ") != std::string::npos)
                message = term.rowText(row);
        message.erase(message.find_last_not_of(' ') + 1);
        term.type("\r");
        term.waitForExit();
        fail("MORVANE stopped with \"" + message + "\"\n" + term.dump());
    }
    if (!status) return cutRun(0);  // the session kills it on the way out
    if (e2e::shellStatus(*status) != 0)
        fail("MORVANE ended with " + e2e::describeStatus(status) + "\n" + term.dump());
    if (term.text(1, 10, 17) != "Thanks for using ")
        fail("MORVANE did not show its farewell screen\n" + term.dump());
    checkWritten(term.directory() / "ODD.PRN", term.directory() / "EVEN.PRN", document, "MORVANE");
    return {seconds(end - start), false, term.peakMemoryKiB(), {}};
}

// A command started with the held-back signals let through, so that Ctrl-C ends it. Standard
// input and output go to the given descriptors (or /dev/null), standard error into a pipe read
// here, for the message when it fails.
class Command {
public:
    Command(const std::vector<std::string>& words, int input, int output) : name_(words.front()) {
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        int errorEnds[2];
        if (::pipe2(errorEnds, O_CLOEXEC) != 0) fail("pipe2: " + std::string(strerror(errno)));
        errors_ = std::make_unique<FileDescriptor>(errorEnds[0]);
        FileDescriptor errorWriteEnd(errorEnds[1]);
        ::fcntl(errorEnds[0], F_SETFL, O_NONBLOCK);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        const int spawned =
            posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) fail("cannot start " + name_ + ": " + strerror(spawned));
        pidFd_ =
            std::make_unique<FileDescriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        if (pidFd_->get() < 0) fail("pidfd_open: " + std::string(strerror(errno)));
    }
    ~Command() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            collect();
        }
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Waits for the end until the deadline; false (the command killed) after it.
    bool wait(Clock::time_point deadline) {
        while (!status_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                ::kill(pid_, SIGKILL);
                collect();
                return false;
            }
            std::array<pollfd, 2> fds{{{pidFd_->get(), POLLIN, 0}, {errors_->get(), POLLIN, 0}}};
            const nfds_t count = errors_->get() >= 0 ? 2 : 1;
            const int ready = ::poll(fds.data(), count, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) fail("poll: " + std::string(strerror(errno)));
            if (count == 2 && fds[1].revents != 0) readErrors();
            if ((fds[0].revents & POLLIN) != 0) {
                ended_ = Clock::now();
                collect();
            }
        }
        readErrors();
        return true;
    }

    Clock::time_point ended() const { return ended_; }
    long peakMemoryKiB() const { return usage_.ru_maxrss; }
    bool succeeded() const { return status_ && WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0; }
    void check() const {
        if (succeeded()) return;
        const int status = status_.value_or(0);
        failUnlessStopped(name_ + " ended with " + e2e::describeStatus(status) +
                          (errorText_.empty() ? "" : ": " + errorText_));
    }

private:
    void collect() {
        int status = 0;
        while (::wait4(pid_, &status, 0, &usage_) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    void readErrors() {
        if (errors_->get() < 0) return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(errors_->get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return;  // nothing more for now
            if (n == 0) {
                errors_->reset();
                return;
            }
            if (errorText_.size() < 4096) errorText_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::string name_;
    pid_t pid_ = -1;
    std::unique_ptr<FileDescriptor> errors_;
    std::unique_ptr<FileDescriptor> pidFd_;
    std::optional<int> status_;
    rusage usage_{};
    Clock::time_point ended_{};
    std::string errorText_;
};

Run runCommandLine(const std::string& binary, const fs::path& document, bool reverseEven) {
    TemporaryDirectory into("morvane-bench-cli");
    const fs::path odd = into.path() / "odd.prn";
    const fs::path even = into.path() / "even.prn";
    std::vector<std::string> words = {binary, "-q"};
    if (reverseEven) words.push_back("--reverse-even");
    words.insert(words.end(), {document.string(), odd.string(), even.string()});
    const auto start = Clock::now();
    Command morvane(words, -1, -1);
    if (!morvane.wait(start + kRunLimit)) return cutRun(morvane.peakMemoryKiB());
    morvane.check();
    checkWritten(odd, even, document, "MORVANE");
    return {seconds(morvane.ended() - start), false, morvane.peakMemoryKiB(), {}};
}

// `cat DOC | morvane -q - ODD EVEN`: the pipe fed as a shell would, by a process of its own.
Run runFromPipe(const std::string& binary, const fs::path& document) {
    TemporaryDirectory into("morvane-bench-pipe");
    const fs::path odd = into.path() / "odd.prn";
    const fs::path even = into.path() / "even.prn";
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) fail("pipe2: " + std::string(strerror(errno)));
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    const auto start = Clock::now();
    Command morvane({binary, "-q", "-", odd.string(), even.string()}, readEnd.get(), -1);
    Command cat({"cat", document.string()}, -1, writeEnd.get());
    readEnd.reset();
    writeEnd.reset();
    // cat ends by SIGPIPE or SIGKILL
    if (!morvane.wait(start + kRunLimit)) return cutRun(morvane.peakMemoryKiB());
    morvane.check();
    if (!cat.wait(Clock::now() + std::chrono::seconds(20))) fail("cat did not end");
    cat.check();
    checkWritten(odd, even, document, "MORVANE");
    return {seconds(morvane.ended() - start), false, morvane.peakMemoryKiB(), {}};
}

Run runCp(const fs::path& document) {
    TemporaryDirectory into("morvane-bench-cp");
    // A clone would copy nothing; Debian's cp tries one by default where the file system can.
    const auto start = Clock::now();
    Command cp({"cp", "--reflink=never", document.string(), (into.path() / "copy.prn").string()},
               -1, -1);
    if (!cp.wait(start + kRunLimit)) return cutRun(0);
    cp.check();
    return {seconds(cp.ended() - start), false, 0, {}};
}

Run runReadWrite(const fs::path& document) {
    TemporaryDirectory into("morvane-bench-rw");
    static AlignedBuffer buffer(kCopyBlock);
    const std::string to = (into.path() / "copy.prn").string();
    const auto start = Clock::now();
    const int in = ::open(document.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) fail("open for the read/write copy");
    for (;;) {
        const ssize_t n = ::read(in, buffer.bytes, buffer.length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read " + document.string());
        if (n == 0) break;
        writeAll(out, buffer.bytes, static_cast<std::size_t>(n), to);
    }
    ::close(in);
    if (::close(out) != 0) fail("close " + to);
    return {seconds(Clock::now() - start), false, 0, {}};
}

Run runMorvaneTurn(int turn, const std::string& binary, const fs::path& document) {
    switch (turn) {
        case kInteractive: return runInteractive(binary, document);
        case kCommandLine: return runCommandLine(binary, document, false);
        case kReverseEven: return runCommandLine(binary, document, true);
        default: return runFromPipe(binary, document);
    }
}

// A MORVANE turn that fails is reported and left out of the later rounds, so that the table
// still comes out while a path of the program is being worked on. A copy that fails ends the
// bench: the machine is at fault then.
Run runTurn(int turn, const std::string& binary, const fs::path& document) {
    if (turn == kCp) return runCp(document);
    if (turn == kReadWrite) return runReadWrite(document);
    try {
        return runMorvaneTurn(turn, binary, document);
    } catch (const std::runtime_error& failure) {
        const std::string what = failure.what();
        std::printf("\n  %s failed: %s\n", kTurnNames[turn], what.c_str());
        return {0, false, 0, what.substr(0, what.find('\n'))};
    }
}

// --- figures ---------------------------------------------------------------------------------

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One turn's runs, a place for each round: empty where it was left out.
struct Samples {
    std::vector<std::optional<Run>> rounds;

    std::vector<double> times() const {
        std::vector<double> out;
        for (const auto& run : rounds)
            if (run && run->failure.empty()) out.push_back(run->seconds);
        return out;
    }
    bool cut() const {
        return std::any_of(rounds.begin(), rounds.end(), [](const auto& r) { return r && r->cut; });
    }
    std::string failure() const {
        for (const auto& run : rounds)
            if (run && !run->failure.empty()) return run->failure;
        return {};
    }
    bool leftOut() const { return cut() || !failure().empty(); }
};

// The median of the rounds' ratios, over the rounds that have both; `cut` when one of their
// runs was stopped at the limit, so that the figure is no measurement; `failed` when a run of
// either turn failed.
struct Ratio {
    double value = 0;
    bool cut = false;
    bool failed = false;
    bool known = false;
    double target = 0;
    bool met() const { return known && !cut && !failed && value <= target; }
};

Ratio ratio(const Samples& a, const Samples& b, double target) {
    std::vector<double> values;
    Ratio out;
    out.target = target;
    out.failed = !a.failure().empty() || !b.failure().empty();
    for (std::size_t i = 0; i < a.rounds.size(); ++i) {
        if (!a.rounds[i] || !b.rounds[i]) continue;
        if (!a.rounds[i]->failure.empty() || !b.rounds[i]->failure.empty()) continue;
        values.push_back(a.rounds[i]->seconds / b.rounds[i]->seconds);
        out.cut = out.cut || a.rounds[i]->cut || b.rounds[i]->cut;
    }
    if (values.empty()) return out;
    out.value = median(values);
    out.known = true;
    return out;
}

struct Outcome {
    int number;
    const Case* c;
    int rounds;
    Ratio interactive, commandLine, reverseEven, fromPipe;
    double peakMiB;
    double elapsed;
    std::vector<std::string> failures;
    bool memoryMet() const { return peakMiB > 0 && peakMiB < kMemoryTargetMiB; }
};

std::string shown(const Ratio& r) {
    if (!r.known) return r.failed ? "failed MISS" : "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%s %s", r.value, r.cut ? "*" : "",
                  r.met() ? "ok" : "MISS");
    return text;
}

void printRatio(const char* what, const Ratio& r, const char* comparison) {
    std::printf("  %-34s %-12s (target %s %.2f)\n", what, shown(r).c_str(), comparison, r.target);
}

Outcome measure(int number, const Case& c, const std::string& binary, int asked) {
    const auto began = Clock::now();
    const int rounds = c.mostRounds > 0 ? std::min(asked, c.mostRounds) : asked;
    TemporaryDirectory documents("morvane-bench-documents");
    const fs::path document = documents.path() / "doc.prn";
    std::printf("\n[%d] %s: making the document...", number, c.name);
    std::fflush(stdout);
    makeDocument(document, c);
    ::sync();  // what earlier cases left to write back, too
    // Once untimed, so that every timed run reads from the page cache and finds the program's
    // pages loaded.
    runCp(document);
    runCommandLine(binary, document, false);
    stopIfAsked();
    std::printf(" %d round%s%s", rounds, rounds == 1 ? "" : "s",
                rounds < asked ? " (fewer than asked: each takes long at this size)" : "");
    std::fflush(stdout);

    std::mt19937 shuffle(kSeed + static_cast<unsigned>(number));
    std::array<Samples, kTurnCount> samples;
    for (int round = 0; round < rounds; ++round) {
        std::vector<int> turns;
        for (int turn = 0; turn < kTurnCount; ++turn) {
            samples[turn].rounds.emplace_back();
            if (!samples[turn].leftOut() && (turn != kInteractive || fitsTheScreenProgram(c)))
                turns.push_back(turn);
        }
        std::shuffle(turns.begin(), turns.end(), shuffle);
        for (int turn : turns) {
            // Nothing the turn before wrote is still going to the disk: otherwise which turn ran
            // just before would decide much of a short turn's time.
            ::sync();
            loadIntoMemory(document);
            samples[turn].rounds.back() = runTurn(turn, binary, document);
            stopIfAsked();
        }
        std::printf(".");
        std::fflush(stdout);
    }
    std::printf("\n");

    long peakKiB = 0;
    std::vector<std::string> failures;
    std::printf("  %-34s %9s %9s %9s\n", "", "best s", "median s", "peak RSS");
    for (int turn = 0; turn < kTurnCount; ++turn) {
        const std::vector<double> times = samples[turn].times();
        long turnPeak = 0;
        for (const auto& run : samples[turn].rounds)
            if (run) turnPeak = std::max(turnPeak, run->peakMemoryKiB);
        peakKiB = std::max(peakKiB, turnPeak);
        if (times.empty())
            std::printf("  %-34s %9s %9s", kTurnNames[turn], "-", "-");
        else
            std::printf("  %-34s %9.3f %9.3f", kTurnNames[turn],
                        *std::min_element(times.begin(), times.end()), median(times));
        if (isMorvane(turn) && turnPeak > 0)
            std::printf(" %5.1f MiB", static_cast<double>(turnPeak) / 1024);
        else if (isMorvane(turn))
            std::printf(" %9s", "-");
        if (samples[turn].cut())
            std::printf("  * stopped at %.0f s, left out afterwards (%zu of %d rounds)",
                        seconds(kRunLimit), times.size(), rounds);
        const std::string failure = samples[turn].failure();
        if (!failure.empty()) {
            std::printf("  failed, left out afterwards (%zu of %d rounds)", times.size(), rounds);
            failures.push_back(std::string(kTurnNames[turn]) + ": " + failure);
        }
        std::printf("\n");
    }
    Outcome o{number,
              &c,
              rounds,
              ratio(samples[kInteractive], samples[kCp], c.target),
              ratio(samples[kCommandLine], samples[kCp], c.target),
              ratio(samples[kReverseEven], samples[kCommandLine], kReverseTarget),
              ratio(samples[kFromPipe], samples[kCommandLine], kPipeTarget),
              static_cast<double>(peakKiB) / 1024,
              seconds(Clock::now() - began),
              failures};
    printRatio("interactive / cp", o.interactive, "<=");
    printRatio("command line / cp", o.commandLine, "<=");
    printRatio("--reverse-even / command line", o.reverseEven, "<=");
    printRatio("pipe / file", o.fromPipe, "<=");
    std::printf("  %-34s %5.1f MiB %s (target under %.0f MiB)\n", "peak RSS of every MORVANE turn",
                o.peakMiB, o.memoryMet() ? "ok" : "MISS", kMemoryTargetMiB);
    std::printf("  the case took %.0f s\n", o.elapsed);
    return o;
}

// The processors this process may run on, as nproc counts them (taskset narrows them).
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// MORVANE_BENCH_CASES: numbers pick cases by number, other words by a part of their names.
std::vector<int> chosenCases() {
    const int count = static_cast<int>(std::size(kCases));
    std::vector<int> chosen;
    const char* asked = std::getenv("MORVANE_BENCH_CASES");
    if (asked == nullptr || *asked == '\0') {
        for (int i = 1; i <= count; ++i) chosen.push_back(i);
        return chosen;
    }
    std::string list = asked;
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t to = list.find(',', from);
        if (to == std::string::npos) to = list.size();
        std::string word = list.substr(from, to - from);
        from = to + 1;
        word.erase(0, word.find_first_not_of(' '));
        word.erase(word.find_last_not_of(' ') + 1);
        if (word.empty()) continue;
        // "5" is the fifth case, not every name with a 5 in it.
        const bool isNumber = word.find_first_not_of("0123456789") == std::string::npos;
        bool found = false;
        for (int i = 1; i <= count; ++i) {
            const bool byNumber = word == std::to_string(i);
            const bool byName =
                !isNumber && std::string(kCases[i - 1].name).find(word) != std::string::npos;
            if ((byNumber || byName) && std::find(chosen.begin(), chosen.end(), i) == chosen.end())
                chosen.push_back(i);
            found = found || byNumber || byName;
        }
        if (!found) fail("MORVANE_BENCH_CASES: no case is " + word);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

void printSummary(const std::vector<Outcome>& outcomes) {
    std::printf(
        "\nSummary: medians of the rounds' ratios; targets: interactive and cli / cp as "
        "given, reverse-even / plain <= %.1f, pipe / file <= %.1f, peak RSS under %.0f "
        "MiB\n",
        kReverseTarget, kPipeTarget, kMemoryTargetMiB);
    std::printf("%-28s %6s %7s %-14s %-13s %-13s %-13s %-12s\n", "case", "rounds", "target",
                "interactive/cp", "cli/cp", "reverse/plain", "pipe/file", "peak RSS");
    int missed = 0;
    int targets = 0;
    bool anyCut = false;
    for (const Outcome& o : outcomes) {
        char rss[32];
        std::snprintf(rss, sizeof rss, "%.1f MiB %s", o.peakMiB, o.memoryMet() ? "ok" : "MISS");
        char name[64];
        std::snprintf(name, sizeof name, "[%d] %s", o.number, o.c->name);
        std::printf("%-28s %6d %7.2f %-14s %-13s %-13s %-13s %-12s\n", name, o.rounds, o.c->target,
                    shown(o.interactive).c_str(), shown(o.commandLine).c_str(),
                    shown(o.reverseEven).c_str(), shown(o.fromPipe).c_str(), rss);
        for (const Ratio* r : {&o.interactive, &o.commandLine, &o.reverseEven, &o.fromPipe}) {
            ++targets;
            missed += r->met() ? 0 : 1;
            anyCut = anyCut || r->cut;
        }
        ++targets;
        missed += o.memoryMet() ? 0 : 1;
    }
    for (const Outcome& o : outcomes)
        for (const std::string& failure : o.failures)
            std::printf("[%d] %s\n", o.number, failure.c_str());
    if (anyCut)
        std::printf(
            "* a run was stopped at the %.0f s limit and counts as that long: no "
            "measurement, and a miss\n",
            seconds(kRunLimit));
    std::printf("%d of %d targets met\n", targets - missed, targets);
}

int run(int argc, char** argv) {
    const auto began = Clock::now();
    // Absolute: the interactive program is started in a directory of its own.
    const std::string binary =
        fs::absolute(argc > 1 ? argv[1] : MORVANE_BINARY).lexically_normal().string();
    if (::access(binary.c_str(), X_OK) != 0) fail("no program at " + binary);
    int rounds = 7;
    if (const char* asked = std::getenv("MORVANE_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(asked));
    const std::vector<int> chosen = chosenCases();
    const sigset_t held = stopSignals();
    ::sigprocmask(SIG_BLOCK, &held, nullptr);

    std::printf("%d processors (sched_getaffinity)\n", processors());
    std::printf(
        "MORVANE (%s) interactive in a pseudo-terminal, and on its command line from the file, "
        "with --reverse-even and from a pipe, against cp and a read/write copy of 256 KiB "
        "blocks; %d round%s, turns shuffled (seed %u + case), runs stopped after %.0f s; "
        "documents in %s\n",
        binary.c_str(), rounds, rounds == 1 ? "" : "s", kSeed, seconds(kRunLimit),
        fs::temp_directory_path().c_str());
    std::vector<Outcome> outcomes;
    for (int number : chosen)
        outcomes.push_back(measure(number, kCases[number - 1], binary, rounds));
    printSummary(outcomes);
    const double elapsed = seconds(Clock::now() - began);
    const long whole = std::lround(elapsed);
    std::printf("The run took %ld min %02ld s\n", whole / 60, whole % 60);
    return 0;
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
    try {
        return morvane::bench::run(argc, argv);
    } catch (const morvane::bench::Stop&) {
        std::fprintf(stderr, "\nstopped; the documents are removed\n");
        return 130;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "\nmorvane_binary_bench: %s\n", failure.what());
        return 1;
    }
}

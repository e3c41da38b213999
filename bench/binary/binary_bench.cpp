// MORVANE as a user runs it: the real binary in a pseudo-terminal of its own, its questions
// answered as typed keys, timed from the last Enter to the program's end (the farewell screen
// drawn and the process gone). In the same rounds, the same document is copied by cp and by a
// plain read/write loop, each into fresh files; the order of the three turns from round to round
// so that none always runs on a cache the one before it warmed.
//
// Printed per case: the best and the median time of each, MORVANE's ratios to them (best to best,
// and the median of the ratios within a round) and MORVANE's peak resident memory (wait4). The
// documents lie in a temporary directory beside the ones the runs write into, on the same file
// system, and are removed at the end, also after Ctrl-C (which takes effect after the run under
// way).
//
// The sound is off (MORVANE_SOUND=off, as in the end-to-end tests): the tunes play before the
// timed part, and a sound device would only add noise.
//
// Usage: morvane_binary_bench [path of morvane]; MORVANE_BENCH_ROUNDS sets the rounds (7).

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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
constexpr std::size_t kCopyBlock = 256 * 1024;
constexpr auto kRunLimit = std::chrono::minutes(5);

struct Case {
    const char* name;
    std::size_t size;
    std::size_t pageLength;  // 0: no form feed at all
    double target;           // at most this many times cp
};

const Case kCases[] = {
    {"1 GiB, 4 KiB pages", 1024 * kMiB, 4096, 1.15},
    {"256 MiB, 64-byte pages", 256 * kMiB, 64, 2.0},
    {"256 MiB, no form feed", 256 * kMiB, 0, 1.1},
};
constexpr double kMemoryTargetMiB = 16;

struct Stop {};  // Ctrl-C or another ending signal: unwinds, removing what was made

// SIGINT, SIGTERM and SIGHUP are held back and looked at between runs, so that every file made
// here is removed on the way out.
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
    for (std::size_t done = 0; done < c.size; done += chunk.length)
        writeAll(fd, chunk.bytes, chunk.length, path.string());
    if (::fsync(fd) != 0 || ::close(fd) != 0) fail("fsync " + path.string());
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- the three copies ------------------------------------------------------------------------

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

struct MorvaneRun {
    double seconds;
    long peakMemoryKiB;
};

MorvaneRun runMorvane(const std::string& binary, const fs::path& document) {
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

    const auto start = Clock::now();
    term.type("even.prn\r");
    const auto status = term.waitForExit(kRunLimit);
    const auto end = Clock::now();

    if (!status || e2e::shellStatus(*status) != 0)
        fail("MORVANE ended with " + e2e::describeStatus(status) + "\n" + term.dump());
    if (term.text(1, 10, 17) != "Thanks for using ")
        fail("MORVANE did not show its farewell screen\n" + term.dump());
    const auto written =
        fs::file_size(term.directory() / "ODD.PRN") + fs::file_size(term.directory() / "EVEN.PRN");
    if (written != fs::file_size(document))
        fail("MORVANE wrote " + std::to_string(written) + " bytes of " +
             std::to_string(fs::file_size(document)));
    return {seconds(end - start), term.peakMemoryKiB()};
}

double runCp(const fs::path& document) {
    TemporaryDirectory into("morvane-bench-cp");
    const std::string from = document.string();
    const std::string to = (into.path() / "copy.prn").string();
    // A clone would copy nothing; Debian's cp tries one by default where the file system can.
    const char* argv[] = {"cp", "--reflink=never", from.c_str(), to.c_str(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const auto start = Clock::now();
    pid_t child = -1;
    const int spawned =
        posix_spawnp(&child, "cp", nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) fail("cannot start cp: " + std::string(strerror(spawned)));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const auto end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("cp failed");
    return seconds(end - start);
}

double runReadWrite(const fs::path& document) {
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
    return seconds(Clock::now() - start);
}

// --- figures ---------------------------------------------------------------------------------

double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out;
    for (std::size_t i = 0; i < a.size(); ++i) out.push_back(a[i] / b[i]);
    return out;
}

struct Outcome {
    const Case* c;
    double againstCp;  // the median of the rounds' ratios
    double peakMiB;
};

Outcome measure(const Case& c, const std::string& binary, int rounds) {
    TemporaryDirectory documents("morvane-bench-documents");
    const fs::path document = documents.path() / "doc.prn";
    std::printf("%s: making the document...", c.name);
    std::fflush(stdout);
    makeDocument(document, c);
    runCp(document);  // once untimed, so that every timed copy reads from the page cache
    std::printf(" %d rounds...", rounds);
    std::fflush(stdout);

    std::vector<double> morvane, cp, readWrite;
    long peakKiB = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < 3; ++step) {
            switch ((round + step) % 3) {
                case 0: {
                    const MorvaneRun run = runMorvane(binary, document);
                    morvane.push_back(run.seconds);
                    peakKiB = std::max(peakKiB, run.peakMemoryKiB);
                    break;
                }
                case 1: cp.push_back(runCp(document)); break;
                case 2: readWrite.push_back(runReadWrite(document)); break;
            }
            stopIfAsked();
        }
    }
    const auto vsCp = ratios(morvane, cp);
    const auto vsReadWrite = ratios(morvane, readWrite);
    const double peakMiB = static_cast<double>(peakKiB) / 1024;
    std::printf(
        "\n  MORVANE %7.3f s best %7.3f s median | cp %7.3f s %7.3f s | read/write %7.3f s "
        "%7.3f s\n",
        best(morvane), median(morvane), best(cp), median(cp), best(readWrite), median(readWrite));
    std::printf(
        "  MORVANE / cp: %.2f best, %.2f median (target %.2f) | MORVANE / read/write: "
        "%.2f best, %.2f median | peak RSS %.1f MiB\n",
        best(morvane) / best(cp), median(vsCp), c.target, best(morvane) / best(readWrite),
        median(vsReadWrite), peakMiB);
    return {&c, median(vsCp), peakMiB};
}

// The cores this process may run on, as nproc counts them.
int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

int run(int argc, char** argv) {
    // Absolute: the program is started in a directory of its own.
    const std::string binary =
        fs::absolute(argc > 1 ? argv[1] : MORVANE_BINARY).lexically_normal().string();
    if (::access(binary.c_str(), X_OK) != 0) fail("no program at " + binary);
    int rounds = 7;
    if (const char* asked = std::getenv("MORVANE_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(asked));
    const sigset_t held = stopSignals();
    ::sigprocmask(SIG_BLOCK, &held, nullptr);

    std::printf(
        "MORVANE in a pseudo-terminal (%s) against cp and a read/write copy of 256 KiB "
        "blocks; %d cores, documents in %s\n",
        binary.c_str(), cores(), fs::temp_directory_path().c_str());
    std::vector<Outcome> outcomes;
    for (const Case& c : kCases) outcomes.push_back(measure(c, binary, rounds));

    std::printf("\nMORVANE / cp, median of %d rounds:", rounds);
    for (const Outcome& o : outcomes)
        std::printf("  %s %.2f (target %.2f)%s", o.c->name, o.againstCp, o.c->target,
                    &o == &outcomes.back() ? "\n" : ";");
    std::printf("Peak RSS of MORVANE:");
    for (const Outcome& o : outcomes)
        std::printf("  %s %.1f MiB%s", o.c->name, o.peakMiB, &o == &outcomes.back() ? "" : ";");
    std::printf("  (target under %.0f MiB, flat in the document's size)\n", kMemoryTargetMiB);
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

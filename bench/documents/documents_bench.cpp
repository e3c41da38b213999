// The command line on the documents people print: a 2,000-page PDF and a 2,000-page PostScript
// file, made by groff, split by the real binary in the same rounds as by the tools a user would
// otherwise run twice, qpdf (`--pages . 1-z:odd`, then `1-z:even`) and psselect (`-o`, then
// `-e`). The turns of each round come in a shuffled order, since on a shared machine a command's
// time depends on what ran just before it.
//
// Printed per document: the best and median times, the median of the rounds' ratios, and the
// peak resident memory of the split (wait4).
//
// Usage: morvane_documents_bench [path of morvane]; MORVANE_BENCH_ROUNDS sets the rounds (11).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 2000;

struct Timed {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs a command with its output thrown away; fails the bench when it fails.
Timed run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + command[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed");
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

void makeDocuments(const fs::path& directory) {
    std::ofstream source(directory / "doc.ms");
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1) source << ".bp\n";
        source << ".LP\nThis is page " << page << " of the document.\n";
    }
    source.close();
    for (const char* device : {"pdf", "ps"}) {
        const std::string command = std::string("groff -ms -T ") + device + " '" +
                                    (directory / "doc.ms").string() + "' > '" +
                                    (directory / (std::string("doc.") + device)).string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("groff failed");
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Document {
    const char* name;
    const char* file;
    double target;  // the largest median ratio the split may have
    std::vector<std::vector<std::string>> others;
};

void measure(const std::string& binary, const fs::path& directory, const Document& document,
             int rounds, std::mt19937& shuffle) {
    const std::string in = (directory / document.file).string();
    const std::string odd = (directory / "odd").string();
    const std::string even = (directory / "even").string();
    std::vector<double> morvane, others, ratio;
    long peakKiB = 0;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches, untimed
        double mine = 0;
        double theirs = 0;
        std::vector<int> turns = {0, 1};
        std::shuffle(turns.begin(), turns.end(), shuffle);
        for (int turn : turns) {
            if (turn == 0) {
                const Timed split = run({binary, "-q", in, odd, even});
                mine = split.seconds;
                peakKiB = std::max(peakKiB, split.peakKiB);
            } else {
                theirs = 0;
                for (const auto& command : document.others) theirs += run(command).seconds;
            }
        }
        if (round < 0) continue;
        morvane.push_back(mine);
        others.push_back(theirs);
        ratio.push_back(mine / theirs);
    }
    std::printf("%-10s MORVANE %.3f s best, %.3f s median | %s %.3f s best, %.3f s median\n",
                document.name, *std::min_element(morvane.begin(), morvane.end()), median(morvane),
                document.others.front().front().c_str(),
                *std::min_element(others.begin(), others.end()), median(others));
    std::printf(
        "%-10s MORVANE / %s: %.2f median of the rounds (target at most %.2f) | peak RSS "
        "%.1f MiB\n",
        document.name, document.others.front().front().c_str(), median(ratio), document.target,
        static_cast<double>(peakKiB) / 1024);
}

int bench(int argc, char** argv) {
    const std::string binary = fs::absolute(argc > 1 ? argv[1] : MORVANE_BINARY).string();
    int rounds = 11;
    if (const char* asked = std::getenv("MORVANE_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(asked));
    char pattern[] = "/tmp/morvane-documents-bench-XXXXXX";
    std::string made = pattern;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        made = std::string(tmp) + "/morvane-documents-bench-XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) throw std::runtime_error("cannot make " + made);
    const fs::path directory = made;
    struct Removal {
        fs::path path;
        ~Removal() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removal{directory};

    makeDocuments(directory);
    const std::string pdf = (directory / "doc.pdf").string();
    const std::string ps = (directory / "doc.ps").string();
    const std::string odd = (directory / "their-odd").string();
    const std::string even = (directory / "their-even").string();
    const std::vector<Document> documents = {
        {"PDF",
         "doc.pdf",
         0.5,
         {{"qpdf", pdf, "--pages", ".", "1-z:odd", "--", odd},
          {"qpdf", pdf, "--pages", ".", "1-z:even", "--", even}}},
        {"PostScript", "doc.ps", 1.0, {{"psselect", "-o", ps, odd}, {"psselect", "-e", ps, even}}},
    };
    std::printf("%d-page documents made by groff, split by %s; %d rounds\n", kPages, binary.c_str(),
                rounds);
    std::mt19937 shuffle(2026);
    for (const Document& document : documents)
        measure(binary, directory, document, rounds, shuffle);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    try {
        return bench(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "morvane_documents_bench: %s\n", failure.what());
        return 1;
    }
}

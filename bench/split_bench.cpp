// The split against a plain copy of the same file (read and write in large blocks, the work cp
// does), timed in the same run; and the peak resident memory of a split in a process of its own.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "errors/program_end.hpp"
#include "files/file_slots.hpp"
#include "flow/progress_rows.hpp"
#include "screen/text_screen.hpp"

extern char** environ;

namespace morvane {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kCopyBlock = 256 * 1024;

// A directory for the documents and outputs, removed with everything in it at exit.
class BenchDirectory {
public:
    BenchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~BenchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& benchDirectory() {
    static const BenchDirectory directory;
    return directory.path();
}

// A document of `size` bytes in pages of `pageLength` bytes, each ended by a form feed; 0 makes
// one page without any.
std::string makeDocument(const std::string& name, std::size_t size, std::size_t pageLength) {
    const std::string path = (benchDirectory() / name).string();
    if (std::filesystem::exists(path)) return path;
    std::vector<char> chunk(kMiB);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(' ' + (i * 7 + i / 97) % 95);
    if (pageLength != 0)
        for (std::size_t i = pageLength - 1; i < chunk.size(); i += pageLength) chunk[i] = '\f';
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::size_t done = 0; done < size; done += chunk.size())
        if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
            std::abort();
    close(fd);
    return path;
}

void plainCopy(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    static std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
    for (;;) {
        const ssize_t got = read(in, buffer.get(), kCopyBlock);
        if (got <= 0) break;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = write(out, buffer.get() + put, static_cast<std::size_t>(got - put));
            if (n <= 0) std::abort();
            put += n;
        }
    }
    close(in);
    close(out);
}

// The split as the program runs it: three slots, the progress rows refreshed on a text screen.
void splitFiles(const std::string& doc, const std::string& odd, const std::string& even) {
    SplitState state;
    state.oddName = "ODDPAGES.TXT";
    state.evenName = "EVENPAGES.TXT";
    TextScreen screen;
    screen.setColours(10, 0);
    try {
        FileSlots slots;
        slots.openSlot(1, doc);
        slots.openSlot(2, odd);
        slots.openSlot(3, even);
        splitShowingProgress(slots, screen, state, [] {});
        slots.closeSlot(1);
        slots.closeSlot(2);
        slots.closeSlot(3);
    } catch (const ProgramEnd& end) {
        std::fprintf(stderr, "split failed with error %u\n", static_cast<unsigned>(end.code()));
        std::abort();
    }
    benchmark::DoNotOptimize(state.pageCounter);
}

double secondsOf(void (*work)(const std::string&, const std::string&, const std::string&),
                 const std::string& a, const std::string& b, const std::string& c) {
    const auto start = std::chrono::steady_clock::now();
    work(a, b, c);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void copyFiles(const std::string& doc, const std::string& copy, const std::string&) {
    plainCopy(doc, copy);
}

void removeOutputs() {
    for (const char* name : {"odd", "even", "copy"})
        std::filesystem::remove(benchDirectory() / name);
}

// Each iteration copies the document and splits it, outputs made anew each time; the time shown
// is the split's, and the counters give the copy's time and the ratio of the two.
void splitAgainstCopy(benchmark::State& state, std::size_t size, std::size_t pageLength,
                      const char* name) {
    const std::string doc = makeDocument(name, size, pageLength);
    const std::string odd = (benchDirectory() / "odd").string();
    const std::string even = (benchDirectory() / "even").string();
    const std::string copy = (benchDirectory() / "copy").string();
    plainCopy(doc, copy);  // the document in the page cache for both
    double splitTotal = 0, copyTotal = 0;
    for (auto _ : state) {
        removeOutputs();
        const double copySeconds = secondsOf(copyFiles, doc, copy, "");
        removeOutputs();
        const double splitSeconds = secondsOf(splitFiles, doc, odd, even);
        state.SetIterationTime(splitSeconds);
        splitTotal += splitSeconds;
        copyTotal += copySeconds;
    }
    removeOutputs();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["copy_s"] = benchmark::Counter(copyTotal, benchmark::Counter::kAvgIterations);
    state.counters["split_to_copy"] = splitTotal / copyTotal;
}

void BM_SplitVersusCopy_1GiB_4KiBPages(benchmark::State& state) {
    splitAgainstCopy(state, 1024 * kMiB, 4096, "doc-4k");
}
void BM_SplitVersusCopy_256MiB_64BytePages(benchmark::State& state) {
    splitAgainstCopy(state, 256 * kMiB, 64, "doc-64");
}
void BM_SplitVersusCopy_64MiB_NoFormFeed(benchmark::State& state) {
    splitAgainstCopy(state, 64 * kMiB, 0, "doc-none");
}

BENCHMARK(BM_SplitVersusCopy_1GiB_4KiBPages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SplitVersusCopy_256MiB_64BytePages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SplitVersusCopy_64MiB_NoFormFeed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The peak resident memory of a process that does nothing but one split, run fresh so that
// nothing of the benchmark's own memory counts; in KiB.
long peakResidentKiB(const std::string& doc) {
    const std::string names = "MORVANE_BENCH_SPLIT=" + doc + "|" +
                              (benchDirectory() / "odd").string() + "|" +
                              (benchDirectory() / "even").string();
    std::vector<char*> env;
    std::string nameCopy = names;
    env.push_back(nameCopy.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_SplitPeakResidentMemory(benchmark::State& state) {
    const std::string small = makeDocument("doc-none", 64 * kMiB, 0);
    const std::string large = makeDocument("doc-4k", 1024 * kMiB, 4096);
    long smallKiB = 0, largeKiB = 0;
    for (auto _ : state) {
        smallKiB = peakResidentKiB(small);
        largeKiB = peakResidentKiB(large);
    }
    removeOutputs();
    state.counters["rss_64MiB_doc_KiB"] = static_cast<double>(smallKiB);
    state.counters["rss_1GiB_doc_KiB"] = static_cast<double>(largeKiB);
}

BENCHMARK(BM_SplitPeakResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The child of BM_SplitPeakResidentMemory: splits and ends before the benchmarks start.
const bool splitChildRan = [] {
    if (const char* names = std::getenv("MORVANE_BENCH_SPLIT")) {
        const std::string text = names;
        const std::size_t first = text.find('|');
        const std::size_t second = text.find('|', first + 1);
        splitFiles(text.substr(0, first), text.substr(first + 1, second - first - 1),
                   text.substr(second + 1));
        _exit(0);
    }
    return false;
}();

}  // namespace
}  // namespace morvane

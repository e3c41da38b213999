// PostScript documents of millions of pages through the real binary: the memory the split takes
// grows by a few bytes a page, and a document past the most pages ends with its reason before
// its page list exhausts the memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sanitized.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::uint64_t kMostPages = 10'000'000;
constexpr long kKiB = 1024;
constexpr long kMiB = 1024 * kKiB;
// What a page may cost at most: its place in the list, and the list's own upkeep. Measured in the
// plain build only: a sanitizer's shadow memory grows with every byte the program holds.
constexpr long kBytesPerPage = 24;

struct Measured {
    int status = -1;
    std::string err;
    long peakBytes = 0;  // the child's peak resident memory
};

// Runs the binary on its own, so that the peak memory read is its alone.
Measured runMeasured(const std::vector<std::string>& arguments, const TempDir& dir) {
    const std::string errors = dir.file("stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::chdir(dir.path().c_str()) != 0)
            ::_exit(127);
        std::vector<char*> argv = {const_cast<char*>(MORVANE_BINARY)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(MORVANE_BINARY, argv.data());
        ::_exit(127);
    }
    Measured measured;
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return measured;
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measured.err = readFile(errors);
    measured.peakBytes = usage.ru_maxrss * kKiB;
    return measured;
}

// A document of `pages` pages of one short line each, every one labelled 1.
void writePages(const std::string& path, std::uint64_t pages) {
    std::ofstream out(path, std::ios::binary);
    out << "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n";
    constexpr std::uint64_t kRun = 100'000;
    std::string run;
    for (std::uint64_t i = 0; i < kRun; ++i) run += "%%Page: 1 1\n";
    for (std::uint64_t written = 0; written < pages; written += kRun)
        out.write(run.data(), static_cast<std::streamsize>(
                                  12 * std::min<std::uint64_t>(kRun, pages - written)));
    out << "%%Trailer\n%%Pages: 1\n%%EOF\n";
}

// The memory of a split of one page: what the many pages are measured against.
long baseline(const TempDir& dir) {
    writePages(dir.file("one.ps"), 1);
    return runMeasured({"one.ps", "one-odd.ps", "one-even.ps"}, dir).peakBytes;
}

TEST(PostScriptPages, TakeAFewBytesOfMemoryEach) {
    const std::uint64_t pages = testing::plainOrSanitized<std::uint64_t>(2'000'000, 200'000);
    TempDir dir;
    const long base = baseline(dir);
    writePages(dir.file("doc.ps"), pages);
    const Measured split =
        runMeasured({"--reverse-even", "--pad", "doc.ps", "odd.ps", "even.ps"}, dir);
    EXPECT_EQ(split.status, 0) << split.err;
    if (!testing::kSanitized) {
        EXPECT_LE(split.peakBytes, base + kBytesPerPage * static_cast<long>(pages) + 8 * kMiB)
            << "a split of one page took " << base / kMiB << " MiB";
    }

    const std::string half = std::to_string(pages / 2);
    const std::string odd = readFile(dir.file("odd.ps"));
    EXPECT_TRUE(odd.ends_with("%%Page: 1 " + half + "\n%%Trailer\n%%Pages: " + half + "\n%%EOF\n"))
        << odd.substr(odd.size() - std::min<std::size_t>(odd.size(), 80));
}

TEST(PostScriptPages, PastTheMostEndTheSplitWithTheirReason) {
    TempDir dir;
    const long base = baseline(dir);
    writePages(dir.file("doc.ps"), kMostPages + 1);
    writeFile(dir.file("odd.ps"), "the old odd pages");
    const Measured split = runMeasured({"doc.ps", "odd.ps", "even.ps"}, dir);
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(split.err,
              "morvane: doc.ps: PostScript with more than 10,000,000 pages (%%Page: comments), "
              "more than this program splits; split it into smaller documents at its source "
              "first\n");
    if (!testing::kSanitized) {
        EXPECT_LE(split.peakBytes, base + kBytesPerPage * static_cast<long>(kMostPages) + 8 * kMiB);
    }
    EXPECT_EQ(readFile(dir.file("odd.ps")), "the old odd pages");
    EXPECT_FALSE(std::filesystem::exists(dir.file("even.ps")));
}

}  // namespace
}  // namespace morvane

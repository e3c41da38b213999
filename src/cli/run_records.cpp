/*
 * Stores each run as a small text file and reads the directory back as a list. RunRecords holds
 * only the directory, while StoredRun adds the state of one run and rewrites the whole file as the
 * run progresses, until finished removes it or a failed write ends the keeping. An empty directory
 * means nothing can be stored, and all, keep and finished test for it before they use a path.
 */
#include "cli/run_records.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cli/command_messages.hpp"
#include "cli/resume_texts.hpp"
#include "files/file_failure.hpp"
#include "files/slot_numbers.hpp"
#include "files/whole_files.hpp"

namespace morvane {

namespace {

constexpr std::string_view kSuffix = ".run";
constexpr off_t kLargestRecord = 1 << 20;

bool absolute(const char* path) { return path != nullptr && *path == '/'; }

// FNV-1a (64 bits) of the document's path and the destination with a NUL between them: sixteen
// hex digits, a file name whatever bytes either holds.
std::string hashName(const std::string& document, const std::string& destination) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto add = [&](std::string_view bytes) {
        for (const char c : bytes) {
            // Through unsigned char, so that a byte of 0x80 or more is not sign-extended into the
            // upper bits of the hash.
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
    };
    add(document);
    // Without the separator, "/a" with "bc" and "/ab" with "c" would hash the same bytes.
    add(std::string_view("\0", 1));
    add(destination);
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string name(16, '0');
    // Filled from the right, four bits at a time: a hash ending in 0x1f ends the name in "1f".
    for (int at = 15; at >= 0; --at, hash >>= 4)
        name[static_cast<std::size_t>(at)] = kHex[hash & 0xf];
    return name;
}

std::int64_t nanosecondsOf(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::string RunRecords::defaultDirectory() {
    // A relative or empty value counts as unset, and HOME is tried instead.
    if (const char* state = std::getenv("XDG_STATE_HOME"); absolute(state))
        return std::string(state) + "/morvane/runs";
    // Without a home of its own, nowhere, rather than under /.
    const char* home = std::getenv("HOME");
    if (!absolute(home)) return "";
    return std::string(home) + "/.local/state/morvane/runs";
}

std::string RunRecords::pathOf(const std::string& document, const std::string& destination) const {
    return directory_ + "/" + hashName(document, destination) + std::string(kSuffix);
}

std::vector<KeptRun> RunRecords::all() const {
    std::vector<KeptRun> runs;
    if (directory_.empty()) return runs;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory_.c_str()), ::closedir);
    if (!dir) return runs;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The replacement files beside the records, and anything else, are not records.
        if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix) || name.starts_with('.'))
            continue;
        KeptRun run;
        run.path = directory_ + "/" + std::string(name);
        struct stat status {};
        // A file that vanished since readdir, or is no regular file, is left out rather than
        // listed as damaged.
        if (::stat(run.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        run.writtenNanoseconds = nanosecondsOf(status.st_mtim);
        // A record is a few hundred bytes; a file far past that is not one, and is not read.
        const auto text = status.st_size > kLargestRecord ? std::nullopt : readWholeFile(run.path);
        // Tested before text, which is empty for an oversized file too, though no read was tried
        // and errno says nothing of it.
        if (status.st_size > kLargestRecord) {
            run.damage = {0, resume_texts::tooLarge()};
        } else if (!text) {
            run.damage = {0, resume_texts::unreadable(errno)};
        } else {
            auto read = readRunState(*text);
            if (auto* state = std::get_if<RunState>(&read))
                run.state = std::move(*state);
            else
                run.damage = std::get<RunStateComplaint>(read);
        }
        runs.push_back(std::move(run));
    }
    // Newest first, which chooseRun relies on; equal times fall back to the path, so that the
    // order does not depend on readdir.
    std::sort(runs.begin(), runs.end(), [](const KeptRun& a, const KeptRun& b) {
        if (a.writtenNanoseconds != b.writtenNanoseconds)
            return a.writtenNanoseconds > b.writtenNanoseconds;
        return a.path < b.path;
    });
    return runs;
}

std::optional<std::string> RunRecords::write(const RunState& state) const {
    const std::string path = pathOf(state.document, state.destination);
    try {
        // The user's own, as the names of the documents in it are; its directories are made
        // for the user alone.
        replaceWholeFile(kDocumentSlot, path, runStateText(state), S_IRUSR | S_IWUSR);
        return std::nullopt;
    } catch (const FileError& failed) {
        const FileFailure& failure = failed.failure();
        return errorLine(ShownFile::named(failure.name), failure.error, failure.systemError);
    }
}

std::optional<DocumentIdentity> identityOf(const std::string& path) {
    struct stat status {};
    // errno from a failed stat is left for the caller; documentRefusal reads it.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return DocumentIdentity{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint64_t>(status.st_size), nanosecondsOf(status.st_mtim)};
}

std::string absolutePathOf(const std::string& name) {
    // realpath allocates with malloc, hence free. It fails for a missing file, and the path is
    // then made absolute and normalized by its text alone: "a/../b.pdf" in /home/u gives
    // /home/u/b.pdf.
    if (char* real = ::realpath(name.c_str(), nullptr)) {
        std::string path(real);
        std::free(real);
        return path;
    }
    std::error_code failed;
    const auto path = std::filesystem::absolute(name, failed);
    return failed ? name : path.lexically_normal().string();
}

// Writes nothing; kept_ starts true, so a resumed run whose file already exists can be finished
// without a keep first.
StoredRun::StoredRun(RunRecords records, RunState state, std::function<void(std::string_view)> say)
    : records_(std::move(records)), state_(std::move(state)), say_(std::move(say)) {}

bool StoredRun::keep() {
    if (!kept_) return false;
    // Turned off before the attempt, so that a failure of any kind, an exception included, leaves
    // the keeping off for good.
    kept_ = false;
    if (records_.directory().empty()) {
        if (say_) say_(resume_texts::nowhereToKeep());
        return false;
    }
    const auto failure = records_.write(state_);
    kept_ = !failure;
    if (kept_) return true;
    ::unlink(records_.pathOf(state_.document, state_.destination).c_str());
    if (say_) say_(*failure + resume_texts::notKept());
    return false;
}

void StoredRun::progressed(const RunProgress& now) {
    state_.progress = now;
    keep();
}

void StoredRun::finished() {
    if (!kept_ || records_.directory().empty()) return;
    ::unlink(records_.pathOf(state_.document, state_.destination).c_str());
    // A later progressed call must not write the removed file again.
    kept_ = false;
}

}  // namespace morvane

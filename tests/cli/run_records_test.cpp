// The stopped runs kept in the state directory: a file each, replaced by a new run of the same
// document to the same printer, written whole at every step (or not at all), removed when the
// run ends well; the run --resume takes up, and the document it refuses.

#include "cli/run_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_choice.hpp"
#include "cli/run_record.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::size_t filesIn(const std::string& directory) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                  std::filesystem::directory_iterator()));
}

RunState runOf(const std::string& document, const std::string& destination) {
    RunState state;
    state.document = document;
    state.destination = destination;
    return state;
}

// The environment as a test sets it, put back after.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RunRecords, LiveInTheXdgStateDirectory) {
    const Environment home("HOME", "/home/someone");
    {
        const Environment state("XDG_STATE_HOME", "/var/state-of-mine");
        EXPECT_EQ(RunRecords::defaultDirectory(), "/var/state-of-mine/morvane/runs");
    }
    {
        // A relative one would name another directory in every working directory.
        const Environment state("XDG_STATE_HOME", "relative");
        EXPECT_EQ(RunRecords::defaultDirectory(), "/home/someone/.local/state/morvane/runs");
    }
    const Environment state("XDG_STATE_HOME", nullptr);
    const Environment noHome("HOME", nullptr);
    EXPECT_EQ(RunRecords::defaultDirectory(), "");
}

// One file per document and destination, whatever bytes either holds: a new run of the same
// pair takes the old one's place, any other pair has its own.
TEST(RunRecords, KeepOneRunForEachDocumentAndDestination) {
    const TempDir dir;
    const RunRecords records(dir.file("state/morvane/runs"));
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"/a.pdf", "office"}, {"/a.pdf", "home"}, {"/b.pdf", "office"},
        {"/a.pdfoff", "ice"}, {"/a.pdf\nx", "y"}, {"/a.pdf", "office\n"},
    };
    for (const auto& [document, destination] : pairs)
        ASSERT_EQ(records.write(runOf(document, destination)), std::nullopt);
    RunState later = runOf("/a.pdf", "office");
    later.progress = {2, 5};
    ASSERT_EQ(records.write(later), std::nullopt);

    const std::vector<KeptRun> runs = records.all();
    ASSERT_EQ(runs.size(), pairs.size());
    EXPECT_EQ(filesIn(records.directory()), pairs.size());
    for (const auto& [document, destination] : pairs) {
        const std::string path = records.pathOf(document, destination);
        const auto kept = std::find_if(runs.begin(), runs.end(),
                                       [&](const KeptRun& run) { return run.path == path; });
        ASSERT_NE(kept, runs.end()) << document;
        ASSERT_TRUE(kept->state) << kept->damage.complaint;
        EXPECT_EQ(kept->state->document, document);
        EXPECT_EQ(kept->state->destination, destination);
    }
    EXPECT_EQ(runs.front().state->progress.frontsUntil, 5u) << "the last written comes first";

    for (const std::string& directory :
         {dir.file("state"), dir.file("state/morvane"), records.directory()}) {
        struct stat status {};
        ASSERT_EQ(::stat(directory.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << directory;
    }
    struct stat status {};
    ASSERT_EQ(::stat(runs.front().path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(RunRecords, ListADamagedFileAsDamagedAndIgnoreWhatIsNoRecord) {
    const TempDir dir;
    const RunRecords records(dir.path().string());
    ASSERT_EQ(records.write(runOf("/a.pdf", "office")), std::nullopt);
    writeFile(dir.file("0123456789abcdef.run"), "# cut short\ndocument = /b.pdf\n");
    writeFile(dir.file(".0123456789abcdef.run.tmp"), "a replacement left by a crash");
    writeFile(dir.file("notes.txt"), "not a record");
    std::filesystem::create_directory(dir.file("directory.run"));
    writeFile(dir.file("large.run"), std::string(2 << 20, '#'));
    const std::vector<KeptRun> runs = records.all();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                            [](const KeptRun& run) {
                                return !run.state &&
                                       run.damage.complaint.find("too large") != std::string::npos;
                            }),
              1);
    const auto damaged = std::find_if(runs.begin(), runs.end(), [&](const KeptRun& run) {
        return run.path == dir.file("0123456789abcdef.run");
    });
    ASSERT_NE(damaged, runs.end());
    EXPECT_FALSE(damaged->state);
    EXPECT_NE(damaged->damage.complaint.find("device"), std::string::npos)
        << damaged->damage.complaint;
    EXPECT_TRUE(RunRecords(dir.file("missing")).all().empty());
    EXPECT_TRUE(RunRecords("").all().empty());
}

// The write fails half way, as on a full disk: the size limit stops it even for root. In a child,
// so that the limit binds nothing else.
TEST(RunRecords, ThatFailToBeWrittenLeaveTheOldFileAsItWas) {
    const TempDir dir;
    const RunRecords records(dir.path().string());
    ASSERT_EQ(records.write(runOf("/a.pdf", "office")), std::nullopt);
    const std::string path = records.pathOf("/a.pdf", "office");
    const std::string old = readFile(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RunState longer = runOf("/a.pdf", "office");
        longer.jobOptions.assign(20, "media=A4");
        const auto failure = records.write(longer);
        ::_exit(failure && failure->starts_with("morvane: " + path + ": ") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not told, naming the file";
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(filesIn(dir.path().string()), 1u);
}

// A run's record through its steps, as the print run tells it: kept from the start, rewritten
// at each step, gone at the good end.
TEST(StoredRun, IsWrittenAtEachStepAndRemovedAtTheGoodEnd) {
    const TempDir dir;
    const RunRecords records(dir.file("runs"));
    std::vector<std::string> said;
    StoredRun record(records, runOf("/a.pdf", "office"),
                     [&](std::string_view line) { said.emplace_back(line); });
    ASSERT_TRUE(record.keep());
    ASSERT_EQ(records.all().size(), 1u);
    EXPECT_EQ(records.all().front().state->progress.frontsUntil, 0u);
    record.progressed({0, 4});
    record.progressed({4, 7});
    const auto runs = records.all();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().state->progress.sheetsDone, 4u);
    EXPECT_EQ(runs.front().state->progress.frontsUntil, 7u);
    EXPECT_TRUE(record.kept());
    record.finished();
    EXPECT_TRUE(records.all().empty());
    EXPECT_EQ(filesIn(records.directory()), 0u);
    EXPECT_TRUE(said.empty());
}

// Where it cannot be written, the run goes on, told once, and no record is left that would take
// it up from where it no longer stands. Root may write anywhere, but not under a file.
TEST(StoredRun, ThatCannotBeWrittenIsSaidOnceAndLeavesNothing) {
    const TempDir dir;
    writeFile(dir.file("plain"), "");
    for (const std::string& directory : {dir.file("plain/morvane/runs"), std::string()}) {
        std::vector<std::string> said;
        StoredRun record(RunRecords(directory), runOf("/a.pdf", "office"),
                         [&](std::string_view line) { said.emplace_back(line); });
        EXPECT_FALSE(record.keep());
        record.progressed({1, 2});
        record.progressed({2, 3});
        record.finished();
        EXPECT_FALSE(record.kept());
        ASSERT_EQ(said.size(), 1u) << directory;
        EXPECT_TRUE(said[0].starts_with("morvane: ")) << said[0];
        EXPECT_NE(said[0].find("--resume"), std::string::npos) << said[0];
    }
    EXPECT_EQ(readFile(dir.file("plain")), "");
}

// A step that cannot be written removes the step before it: taken up from there, the fronts
// already printed would be printed again, on other sheets. The size limit fails the write even
// for root; in a child, so that it binds nothing else.
TEST(StoredRun, ThatFailsAtAStepRemovesTheRecordBehindIt) {
    const TempDir dir;
    const RunRecords records(dir.file("runs"));
    RunState state = runOf("/a.pdf", "office");
    state.jobOptions.assign(20, "media=A4");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int said = 0;
        StoredRun record(records, state, [&](std::string_view) { ++said; });
        const bool first = record.keep();
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        record.progressed({0, 3});
        record.progressed({3, 3});
        ::_exit(first && !record.kept() && said == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not kept from the start, or the failure not said once";
    EXPECT_EQ(filesIn(records.directory()), 0u);
}

// Standard input cannot be read again; a plan sends nothing; a half alone has no question
// between its halves to take up. None of them is kept, and none is said.
TEST(KeepRun, KeepsNothingOfARunThatCannotBeTakenUpAndSaysNothing) {
    const TempDir dir;
    const Environment state("XDG_STATE_HOME", dir.file("state").c_str());
    writeFile(dir.file("doc.prn"), "one\ftwo\f");
    SplitRequest fromInput;
    fromInput.document = "-";
    SplitRequest plan;
    plan.document = dir.file("doc.prn");
    plan.dryRun = true;
    SplitRequest evenAlone;
    evenAlone.document = dir.file("doc.prn");
    evenAlone.only = PrintHalf::Even;
    for (const SplitRequest& request : {fromInput, plan, evenAlone}) {
        std::vector<std::string> said;
        const auto record =
            keepRun(request, "office", [&](std::string_view line) { said.emplace_back(line); });
        EXPECT_FALSE(record->kept()) << request.document;
        record->progressed({1, 2});
        record->finished();
        EXPECT_TRUE(said.empty()) << request.document;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("state")));
}

TEST(KeepRun, KeepsTheDocumentByItsAbsolutePathAndIdentity) {
    const TempDir dir;
    const Environment state("XDG_STATE_HOME", dir.file("state").c_str());
    writeFile(dir.file("doc.pdf"), "%PDF-1.4 and more");
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    SplitRequest request;
    request.document = "./doc.pdf";
    request.stacking = Stacking::FaceUp;
    const auto record = keepRun(request, "office", [](std::string_view) {});
    std::filesystem::current_path(here);
    ASSERT_TRUE(record->kept());
    const auto runs = RunRecords(RunRecords::defaultDirectory()).all();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_TRUE(runs.front().state);
    const RunState& kept = *runs.front().state;
    EXPECT_EQ(kept.document, std::filesystem::canonical(dir.file("doc.pdf")).string());
    EXPECT_EQ(kept.destination, "office");
    EXPECT_EQ(kept.stacking, Stacking::FaceUp);
    EXPECT_EQ(kept.identity.size, 17u);
    EXPECT_EQ(std::optional(kept.identity), identityOf(dir.file("doc.pdf")));
    EXPECT_EQ(documentRefusal(kept, "doc.pdf"), std::nullopt);
}

KeptRun keptRun(const std::string& document, const std::string& destination) {
    KeptRun run;
    run.path = "/state/" + destination + ".run";
    run.state = runOf(document, destination);
    return run;
}

KeptRun damagedRun() {
    KeptRun run;
    run.path = "/state/damaged.run";
    run.damage = {3, "unknown name 'x'"};
    return run;
}

// Without a document, the one run there is; with one, its last written run (the list comes last
// written first). Otherwise the lines say why none is taken up, and what to do.
TEST(RunChoice, TakesTheOneThereIsOrTheDocumentsLastWritten) {
    const std::vector<KeptRun> one = {keptRun("/a.pdf", "office")};
    const std::vector<KeptRun> several = {keptRun("/a.pdf", "home"), damagedRun(),
                                          keptRun("/b.pdf", "office"), keptRun("/a.pdf", "office")};
    struct Case {
        std::string name;
        std::vector<KeptRun> runs;
        std::optional<std::string> document;
        std::optional<std::string> destination;  // of the run taken; empty: none is
        std::vector<std::string> said;           // in the refusal
    };
    const Case cases[] = {
        {"the one there is", one, std::nullopt, "office", {}},
        {"none", {}, std::nullopt, std::nullopt, {"no stopped run"}},
        {"several, none named",
         several,
         std::nullopt,
         std::nullopt,
         {"name the document", "/b.pdf to office", "/state/damaged.run"}},
        {"the document named, last written", several, "/a.pdf", "home", {}},
        {"the other document", several, "/b.pdf", "office", {}},
        {"a document with no run", several, "/c.pdf", std::nullopt, {"/c.pdf is kept"}},
        {"the one there is, damaged",
         {damagedRun()},
         std::nullopt,
         std::nullopt,
         {"/state/damaged.run", "damaged", "line 3"}},
    };
    for (const Case& each : cases) {
        const RunChoice choice = chooseRun(each.runs, each.document);
        if (each.destination) {
            ASSERT_NE(choice.run, nullptr) << each.name << ": " << choice.refusal;
            EXPECT_EQ(choice.run->state->destination, *each.destination) << each.name;
            continue;
        }
        EXPECT_EQ(choice.run, nullptr) << each.name;
        EXPECT_TRUE(choice.refusal.starts_with("morvane: ")) << each.name;
        for (const std::string& words : each.said)
            EXPECT_NE(choice.refusal.find(words), std::string::npos)
                << each.name << ": " << choice.refusal;
    }
}

// Written again, moved, put back by another file or of another size, the document is not the
// one whose fronts are printed: its backs would not match them.
TEST(RunChoice, RefusesADocumentThatChangedSinceItsRunStopped) {
    const TempDir dir;
    const std::string path = dir.file("doc.pdf");
    writeFile(path, "%PDF-1.4 the first");
    RunState state = runOf(path, "office");
    state.identity = *identityOf(path);
    EXPECT_EQ(documentRefusal(state, "doc.pdf"), std::nullopt);

    const auto changed = [&](const std::string& name, auto change) {
        writeFile(path, "%PDF-1.4 the first");
        RunState kept = state;
        change(kept);
        const auto refusal = documentRefusal(kept, "doc.pdf");
        ASSERT_TRUE(refusal) << name;
        EXPECT_EQ(*refusal,
                  "morvane: doc.pdf has changed since its run was stopped: print it again with "
                  "--print\n")
            << name;
    };
    changed("another size", [](RunState& kept) { ++kept.identity.size; });
    changed("written since", [](RunState& kept) { kept.identity.modifiedNanoseconds -= 1; });
    changed("another file", [](RunState& kept) { ++kept.identity.inode; });
    changed("another disk", [](RunState& kept) { ++kept.identity.device; });

    // Written anew in place, the same length: its time says so.
    timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_TRUE(documentRefusal(state, "doc.pdf"));

    std::filesystem::remove(path);
    const auto gone = documentRefusal(state, "doc.pdf");
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->starts_with("morvane: doc.pdf: ")) << *gone;
}

}  // namespace
}  // namespace morvane

// Outputs in directories that other users share (/tmp and the like) and outputs whose replacing
// meets a failure: a link another user planted is never written through, and the two outputs of
// a PDF or PostScript split are both new or both as they were.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/needs.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandInput;
using testing::CommandResult;
using testing::readFile;
using testing::runCommand;
using testing::TempDir;
using testing::writeFile;

constexpr const char* kAsNobody[] = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                     "--clear-groups"};

std::vector<std::string> asNobody(std::vector<std::string> command = {}) {
    std::vector<std::string> words(std::begin(kAsNobody), std::end(kAsNobody));
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

bool canBecomeNobody() {
    return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr &&
           ::getgrnam("nogroup") != nullptr && std::filesystem::exists(kAsNobody[0]);
}

#define NEEDS_A_SECOND_USER() MORVANE_NEEDS(canBecomeNobody(), "root and setpriv, to be nobody")

uid_t nobody() { return ::getpwnam("nobody")->pw_uid; }

// Runs a command as nobody to its end; its status.
int runAsNobody(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<std::string> words = asNobody(command);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A directory that another user can reach: the tests' own are private to root.
struct SharedTree {
    TempDir dir;
    SharedTree() { ::chmod(dir.path().c_str(), 0755); }
    std::string file(const std::string& name) const { return dir.file(name); }
    // A sticky directory that anyone may write, as /tmp, owned by `owner`.
    std::string sticky(const std::string& name, uid_t owner = 0) const {
        const std::string path = file(name);
        std::filesystem::create_directory(path);
        EXPECT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::chmod(path.c_str(), 01777), 0);
        return path;
    }
};

std::vector<std::string> temporariesIn(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().starts_with(".morvane-"))
            found.push_back(entry.path().filename());
    return found;
}

// The two formats whose outputs take different ways: form feeds are written through open(2),
// PDF and PostScript outputs are written beside and renamed over.
struct Format {
    const char* name;
    const char* suffix;
    std::string document;
    std::string oddPage;  // what the odd output holds after the split, or part of it
};

std::string postScript(int pages) {
    std::string text = "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n";
    for (int page = 1; page <= pages; ++page)
        text += "%%Page: " + std::to_string(page) + " " + std::to_string(page) +
                "\n72 72 moveto (page " + std::to_string(page) + ") show showpage\n";
    return text + "%%Trailer\n%%EOF\n";
}

std::vector<Format> formats() {
    return {{"formfeed", ".txt", "one\ftwo\f", "one\f"},
            {"postscript", ".ps", postScript(2), "(page 1) show"}};
}

// The system's protection of links for open(2), set for a test and put back however it ends.
// The setting is the whole machine's: tests that set it (run at once, as ctest runs them) take
// turns under a lock, so that each puts back what stood before any of them.
class ProtectedSymlinks {
public:
    explicit ProtectedSymlinks(const std::string& value)
        : lock_(::open(kLock, O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
        old_ = readFile(kPath);
        set(value);
    }
    ~ProtectedSymlinks() {
        set(old_);
        if (lock_ >= 0) ::close(lock_);
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
    static bool settable() { return ::access(kPath, W_OK) == 0; }

private:
    static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
    static constexpr const char* kLock = "/tmp/morvane-tests-protected-symlinks.lock";
    static void set(const std::string& value) {
        std::ofstream out(kPath);
        out << value;
    }
    int lock_;
    std::string old_;
};

struct LinkCase {
    const char* name;
    bool linkByNobody;       // else by the user who splits (root)
    bool directoryOfNobody;  // else root's
    bool toDirectory;        // the link names the directory the output is in, not the output
    bool followed;
};

// A link in a sticky directory that anyone may write is followed only when it is the user's own
// or the directory owner's, whatever the system's own protection says; the file it names is
// left as it was otherwise, with nothing made beside it.
TEST(SharedDirectories, ALinkIsFollowedOnlyWhenItsOwnerIsTrusted) {
    NEEDS_A_SECOND_USER();
    MORVANE_NEEDS(ProtectedSymlinks::settable(), "a writable /proc/sys/fs/protected_symlinks");
    const LinkCase cases[] = {
        {"another user's link", true, false, false, false},
        {"the user's own link", false, false, false, true},
        {"the directory owner's link", true, true, false, true},
        {"another user's link to a directory", true, false, true, false},
        {"the user's own link to a directory", false, false, true, true},
    };
    for (const char* protection : {"0", "1"}) {
        const ProtectedSymlinks setting(protection);
        for (const LinkCase& link : cases) {
            for (const Format& format : formats()) {
                SCOPED_TRACE(std::string(link.name) + ", " + format.name + ", protected_symlinks " +
                             protection);
                SharedTree tree;
                const std::string shared =
                    tree.sticky("shared", link.directoryOfNobody ? nobody() : 0);
                std::filesystem::create_directory(tree.file("private"));
                const std::string target = tree.file("private/thesis") + format.suffix;
                writeFile(target, "the thesis");
                writeFile(tree.file("doc") + format.suffix, format.document);
                const std::string planted = link.toDirectory ? "shared/dir" : "shared/odd";
                const std::string odd = link.toDirectory
                                            ? std::string("shared/dir/thesis") + format.suffix
                                            : planted + format.suffix;
                const std::string pointed = link.toDirectory ? tree.file("private") : target;
                const std::string linkPath = tree.file(link.toDirectory ? planted : odd);
                if (link.linkByNobody)
                    ASSERT_EQ(runAsNobody({"/bin/ln", "-s", pointed, linkPath}), 0);
                else
                    std::filesystem::create_symlink(pointed, linkPath);

                const CommandResult result = runCommand(
                    {std::string("doc") + format.suffix, odd, std::string("even") + format.suffix},
                    tree.dir.path());
                EXPECT_TRUE(std::filesystem::is_symlink(linkPath));
                EXPECT_EQ(temporariesIn(tree.file("private")), std::vector<std::string>{});
                EXPECT_EQ(temporariesIn(shared), std::vector<std::string>{});
                if (link.followed) {
                    EXPECT_EQ(result.status, 0) << result.err;
                    EXPECT_NE(readFile(target).find(format.oddPage), std::string::npos);
                } else {
                    EXPECT_EQ(result.status, 1);
                    EXPECT_EQ(result.err,
                              "morvane: " + odd + ": not writing through another user's symlink\n");
                    EXPECT_EQ(readFile(target), "the thesis");
                    EXPECT_FALSE(std::filesystem::exists(tree.file("even") + format.suffix));
                }
            }
        }
    }
}

// Where the system does not judge links for open(2), a link planted between the look at an output
// and its open is opened; it is refused before anything is written all the same. The first open
// of the output is held up until the link stands.
TEST(SharedDirectories, ALinkPlantedWhileTheOutputIsOpenedIsRefused) {
    NEEDS_A_SECOND_USER();
    MORVANE_NEEDS(ProtectedSymlinks::settable(), "a writable /proc/sys/fs/protected_symlinks");
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    const ProtectedSymlinks setting("0");
    SharedTree tree;
    const std::string shared = tree.sticky("shared");
    std::filesystem::create_directory(tree.file("private"));
    writeFile(tree.file("private/thesis.txt"), "the thesis");
    writeFile(tree.file("doc.txt"), "one\ftwo\f");
    const std::string calls = tree.file("calls");
    testing::RunningCommand command(
        {"doc.txt", "shared/odd.txt", "even.txt"}, tree.dir.path().string(), false, {},
        {testing::kStrace, "-f", "-qq", "-o", calls, "-P", "shared/odd.txt", "-e",
         "trace=newfstatat,openat", "-e", "inject=openat:delay_enter=1000000:when=1"});
    // The looks at the output before it is opened: both find nothing there.
    ASSERT_TRUE(testing::eventually([&] {
        const std::string seen = readFile(calls);
        std::size_t looks = 0;
        for (std::size_t at = 0; (at = seen.find("ENOENT", at)) != std::string::npos; ++at) ++looks;
        return looks >= 2;
    })) << readFile(calls);
    ASSERT_EQ(runAsNobody({"/bin/ln", "-s", tree.file("private/thesis.txt"), shared + "/odd.txt"}),
              0);
    const CommandResult result = command.finish();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        result.err.find("morvane: shared/odd.txt: not writing through another user's symlink\n"),
        std::string::npos)
        << result.err << readFile(calls);
    EXPECT_EQ(readFile(tree.file("private/thesis.txt")), "the thesis");
    EXPECT_FALSE(std::filesystem::exists(tree.file("even.txt")));
}

// A user who may not rename over an output (another user's file, writable by all, in a sticky
// directory) is told so before anything is written, and both outputs stay as they were.
TEST(SharedDirectories, AnOutputThatCannotBeReplacedLeavesBothAsTheyWere) {
    NEEDS_A_SECOND_USER();
    for (const char* others : {"odd.ps", "even.ps"}) {
        SCOPED_TRACE(others);
        SharedTree tree;
        const std::string shared = tree.sticky("shared");
        writeFile(tree.file("doc.ps"), postScript(4));
        for (const char* output : {"odd.ps", "even.ps"}) {
            const std::string path = shared + "/" + output;
            writeFile(path, std::string("the old ") + output);
            ::chmod(path.c_str(), 0666);
            // The one output that is not root's is the splitting user's own.
            if (std::string(output) != others) {
                ASSERT_EQ(::chown(path.c_str(), nobody(), static_cast<gid_t>(-1)), 0);
            }
        }
        CommandInput input;
        input.wrapper = asNobody();
        const CommandResult result =
            runCommand({"doc.ps", "shared/odd.ps", "shared/even.ps"}, tree.dir.path(), input);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "morvane: shared/" + std::string(others) +
                                  ": Path/File access error (Operation not permitted)\n");
        EXPECT_EQ(readFile(shared + "/odd.ps"), "the old odd.ps");
        EXPECT_EQ(readFile(shared + "/even.ps"), "the old even.ps");
        EXPECT_EQ(temporariesIn(shared), std::vector<std::string>{});
    }
}

std::vector<std::string> straced(const std::vector<std::string>& options) {
    std::vector<std::string> words = {testing::kStrace, "-f", "-qq", "-o", "/dev/null"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

struct RenameCase {
    const char* name;
    std::vector<std::string> strace;
    bool oddExisted;
    bool replaced;      // both outputs new; else both as they were
    std::string error;  // what standard error says, when they were not replaced
};

// A rename that fails when the outputs take their places: the odd output, put in first, is put
// back (a missing one missing again), so that both are new or both as they were.
TEST(SharedDirectories, ARenameThatFailsLeavesBothOutputsAsTheyWere) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    const auto failing = [](const char* call, const char* error) {
        return std::vector<std::string>{"-e", std::string("trace=") + call, "-e",
                                        std::string("inject=") + call + ":error=" + error};
    };
    const RenameCase cases[] = {
        {"the even file's rename", failing("rename", "EIO"), true, false,
         "morvane: even.ps: Device I/O error\n"},
        {"the even file's rename, the odd file new", failing("rename", "EIO:when=2"), false, false,
         "morvane: even.ps: Device I/O error\n"},
        {"the odd file's swap", failing("renameat2", "EIO"), true, false,
         "morvane: odd.ps: Device I/O error\n"},
        {"a file system without the swap", failing("renameat2", "EINVAL"), true, true, ""},
        {"the even file's rename on a file system without the swap",
         {"-e", "trace=renameat2,rename", "-e", "inject=renameat2:error=EINVAL", "-e",
          "inject=rename:error=EIO:when=2"},
         true,
         false,
         "morvane: even.ps: Device I/O error\n"},
        {"the flush of a new file", failing("fsync", "EIO"), true, false,
         "morvane: odd.ps: Device I/O error\n"},
    };
    for (const RenameCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        TempDir dir;
        writeFile(dir.file("doc.ps"), postScript(4));
        if (failure.oddExisted) writeFile(dir.file("odd.ps"), "the old odd pages");
        writeFile(dir.file("even.ps"), "the old even pages");
        CommandInput input;
        input.wrapper = straced(failure.strace);
        const CommandResult result = runCommand({"doc.ps", "odd.ps", "even.ps"}, dir.path(), input);
        EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
        if (failure.replaced) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(readFile(dir.file("odd.ps")).find("(page 3) show"), std::string::npos);
            EXPECT_NE(readFile(dir.file("even.ps")).find("(page 4) show"), std::string::npos);
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, failure.error);
        EXPECT_EQ(std::filesystem::exists(dir.file("odd.ps")), failure.oddExisted);
        if (failure.oddExisted) {
            EXPECT_EQ(readFile(dir.file("odd.ps")), "the old odd pages");
        }
        EXPECT_EQ(readFile(dir.file("even.ps")), "the old even pages");
    }
}

// Every look at the outputs' status failing in turn: a split that goes on keeps a private odd
// output private and a linked even output a link; one that cannot ends before it writes.
TEST(SharedDirectories, AStatusThatCannotBeLearnedNeverChangesAnOutputsKind) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    const std::vector<std::string> paths = {"-P", "odd.ps", "-P", "even.ps", "-P", "there/even.ps"};
    const auto prepare = [](const TempDir& dir) {
        writeFile(dir.file("doc.ps"), postScript(4));
        writeFile(dir.file("odd.ps"), "the old odd pages");
        ::chmod(dir.file("odd.ps").c_str(), 0600);
        std::filesystem::create_directory(dir.file("there"));
        writeFile(dir.file("there/even.ps"), "the old even pages");
        std::filesystem::create_symlink("there/even.ps", dir.file("even.ps"));
    };
    std::size_t looks = 0;
    {
        TempDir dir;
        prepare(dir);
        std::vector<std::string> options = paths;
        options.insert(options.end(), {"-e", "trace=newfstatat", "-o", dir.file("calls")});
        CommandInput input;
        input.wrapper = {testing::kStrace, "-f", "-qq"};
        input.wrapper.insert(input.wrapper.end(), options.begin(), options.end());
        ASSERT_EQ(runCommand({"doc.ps", "odd.ps", "even.ps"}, dir.path(), input).status, 0);
        std::ifstream calls(dir.file("calls"));
        for (std::string line; std::getline(calls, line);) looks += line.empty() ? 0 : 1;
    }
    ASSERT_GT(looks, 2u);
    bool someEnded = false;
    for (std::size_t when = 1; when <= looks; ++when) {
        SCOPED_TRACE("look " + std::to_string(when) + " fails");
        TempDir dir;
        prepare(dir);
        std::vector<std::string> options = paths;
        options.insert(options.end(), {"-e", "trace=newfstatat", "-e",
                                       "inject=newfstatat:error=EIO:when=" + std::to_string(when)});
        CommandInput input;
        input.wrapper = straced(options);
        const CommandResult result = runCommand({"doc.ps", "odd.ps", "even.ps"}, dir.path(), input);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("even.ps")));
        EXPECT_EQ(std::filesystem::status(dir.file("odd.ps")).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(temporariesIn(dir.file("there")), std::vector<std::string>{});
        if (result.status == 0) {
            EXPECT_NE(readFile(dir.file("there/even.ps")).find("(page 2) show"), std::string::npos);
            continue;
        }
        someEnded = true;
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(": Device I/O error\n"), std::string::npos) << result.err;
        EXPECT_EQ(readFile(dir.file("odd.ps")), "the old odd pages");
        EXPECT_EQ(readFile(dir.file("there/even.ps")), "the old even pages");
    }
    EXPECT_TRUE(someEnded) << "no failing look ended the split";
}

// The document is only read: opened for reading alone, and closed before the outputs take their
// places, so that a failing close ends the split with the old outputs still there.
TEST(SharedDirectories, TheDocumentIsOpenedForReadingAndClosedBeforeTheRenames) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        const std::string document = std::string("doc") + format.suffix;
        writeFile(dir.file(document), format.document);
        CommandInput input;
        input.wrapper = {testing::kStrace, "-f", "-qq", "-P", document, "-e", "trace=openat", "-o",
                         dir.file("calls")};
        ASSERT_EQ(runCommand({document, "odd", "even"}, dir.path(), input).status, 0);
        const std::string calls = readFile(dir.file("calls"));
        EXPECT_NE(calls.find("O_RDONLY"), std::string::npos) << calls;
        EXPECT_EQ(calls.find("O_RDWR"), std::string::npos) << calls;
        EXPECT_EQ(calls.find("O_WRONLY"), std::string::npos) << calls;
    }
    TempDir dir;
    writeFile(dir.file("doc.ps"), postScript(4));
    writeFile(dir.file("odd.ps"), "the old odd pages");
    writeFile(dir.file("even.ps"), "the old even pages");
    CommandInput input;
    input.wrapper = straced({"-P", "doc.ps", "-e", "trace=close", "-e", "inject=close:error=EIO"});
    const CommandResult result = runCommand({"doc.ps", "odd.ps", "even.ps"}, dir.path(), input);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("doc.ps"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir.file("odd.ps")), "the old odd pages");
    EXPECT_EQ(readFile(dir.file("even.ps")), "the old even pages");
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
}

// The pid of the traced command: strace's only child.
pid_t tracedChild(pid_t strace) {
    const std::string children = readFile("/proc/" + std::to_string(strace) + "/task/" +
                                          std::to_string(strace) + "/children");
    return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
}

// A split killed outright leaves its temporaries; the next split beside them removes them, as
// its own and stale, and leaves another user's and a live process's alone.
TEST(SharedDirectories, TemporariesOfAKilledSplitGoWithTheNextSplit) {
    MORVANE_NEEDS(testing::straceCanTrace(), "strace that can trace");
    TempDir dir;
    writeFile(dir.file("doc.ps"), postScript(20000));
    writeFile(dir.file("odd.ps"), "the old odd pages");
    writeFile(dir.file("even.ps"), "the old even pages");
    {
        testing::RunningCommand command(
            {"doc.ps", "odd.ps", "even.ps"}, dir.path().string(), false, {},
            straced({"-e", "trace=pread64", "-e", "inject=pread64:delay_enter=20000"}));
        ASSERT_TRUE(testing::eventually([&] { return temporariesIn(dir.path()).size() == 2; }));
        const pid_t traced = tracedChild(command.pid());
        ASSERT_GT(traced, 0);
        ASSERT_EQ(::kill(traced, SIGKILL), 0);
        command.finish();
    }
    const std::vector<std::string> left = temporariesIn(dir.path());
    ASSERT_EQ(left.size(), 2u) << "the kill left no temporaries to find";
    // Those that are not stale, or not this user's, stay: one whose process lives (this test),
    // one whose lock is held (by this test, as a process that another PID namespace hides would
    // hold it), another user's.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::vector<std::string> staying = {
        ".morvane-" + std::to_string(::getpid()) + "-Live01",
        ".morvane-" + std::to_string(gone) + "-Held01",
        ".morvane-" + std::to_string(gone) + "-Other1",
    };
    for (const std::string& name : staying) writeFile(dir.file(name), "pages of another split");
    const int held = ::open(dir.file(staying[1]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const bool asRoot = ::geteuid() == 0 && ::getpwnam("nobody") != nullptr;
    if (asRoot) {
        ASSERT_EQ(::chown(dir.file(staying[2]).c_str(), nobody(), static_cast<gid_t>(-1)), 0);
    }

    const CommandResult result = runCommand({"doc.ps", "odd.ps", "even.ps"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> expected = {staying[0], staying[1]};
    if (asRoot) expected.push_back(staying[2]);
    std::vector<std::string> found = temporariesIn(dir.path());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    ::close(held);
}

}  // namespace
}  // namespace morvane

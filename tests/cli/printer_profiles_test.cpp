/*
 * Takes printer profiles through text, disk and lookup, and checks what comes back. The text tests
 * use profileText and readProfileText directly; the file tests point a PrinterProfiles at a path
 * in a fresh TempDir, change it with remember or forget, and write it with save. profileOf builds
 * the inputs and described turns results into strings, so lists are compared in order and a
 * mismatch prints readably. Environment, umask and file size limit belong to the whole process, so
 * a test that changes one puts it back or works in a forked child.
 */
#include "cli/printer_profiles.hpp"
#include "cli/profile_text.hpp"
#include "support/case_names.hpp"
#include "support/temp_files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// A profile in one line, so that a table's expectations read as the file would.
std::string described(const PrinterProfile& p) {
    // The uuid is printed even when empty, which is why expectations below hold a bare "uuid="
    // followed by a space.
    std::string text = "[" + p.destination + "] uuid=" + p.uuid;
    text += p.stacking == Stacking::FaceUp ? " face-up" : " face-down";
    // An unset optional adds no word at all, so unset stays distinct from either of its values and
    // a reader that invented a default would be noticed.
    if (p.trayFace)
        text += *p.trayFace == TrayFace::PrintedSideUp ? " printed-side-up" : " printed-side-down";
    if (p.leadingEdge) text += *p.leadingEdge == LeadingEdge::Top ? " top" : " bottom";
    // A plain bool has no unset state: false and not given look the same here.
    if (p.rotateBacks) text += " rotated";
    return text;
}

// Keeps the order of the profiles, so comparing two results also checks the order in which
// sections are written and read.
std::vector<std::string> described(const std::vector<PrinterProfile>& profiles) {
    std::vector<std::string> lines;
    for (const PrinterProfile& profile : profiles) lines.push_back(described(profile));
    return lines;
}

// With the defaults, only name, uuid and stacking are set: profileOf("hall", "",
// Stacking::FaceDown) is described as "[hall] uuid= face-down".
PrinterProfile profileOf(std::string destination, std::string uuid, Stacking stacking,
                         std::optional<TrayFace> tray = std::nullopt,
                         std::optional<LeadingEdge> edge = std::nullopt, bool rotate = false) {
    PrinterProfile profile;
    profile.destination = std::move(destination);
    profile.uuid = std::move(uuid);
    profile.stacking = stacking;
    profile.trayFace = tray;
    profile.leadingEdge = edge;
    profile.rotateBacks = rotate;
    return profile;
}

// Names as a queue may have them: everything but a space, "/" and "#", and what the section's
// own brackets and escapes use.
TEST(ProfileTexts, GiveBackEveryProfileWritten) {
    // The names aim at the section syntax: brackets inside the name, a name that is a lone
    // bracket, control bytes, and bytes that are not valid UTF-8. In "back\\slash\\x41" the name
    // holds a real backslash followed by x41, so a writer that left the backslash bare would have
    // it read back as the letter A.
    const std::vector<PrinterProfile> profiles = {
        profileOf("office", "urn:uuid:0a1b2c3d-0000-4000-8000-123456789abc", Stacking::FaceUp,
                  TrayFace::PrintedSideUp, LeadingEdge::Top, false),
        profileOf("Laser_2", "", Stacking::FaceDown, TrayFace::PrintedSideDown, LeadingEdge::Bottom,
                  true),
        profileOf("a]b[c]", "", Stacking::FaceDown),
        profileOf("back\\slash\\x41", "", Stacking::FaceUp),
        profileOf("ctl\x01\x1b[31m\x7f", "", Stacking::FaceDown, std::nullopt, LeadingEdge::Top),
        profileOf("k=v;x", "urn:uuid:1", Stacking::FaceDown, TrayFace::PrintedSideUp),
        profileOf("Büro-Drucker", "", Stacking::FaceUp, std::nullopt, std::nullopt, true),
        profileOf("\xff\xfe", "", Stacking::FaceDown),
        profileOf("[", "", Stacking::FaceDown),
    };
    const std::string text = profileText(profiles);
    EXPECT_TRUE(text.starts_with("# printers known to morvane --setup; edit with care\n")) << text;
    // Reading the text just written makes this a round trip: an escape that writer and reader
    // treat differently shows up as a changed name or as a complaint.
    const ProfileText read = readProfileText(text);
    EXPECT_EQ(described(read.profiles), described(profiles)) << text;
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(read.complaints.empty()) << read.complaints.front().complaint;
    // No byte a terminal would act on stands in the file as it is.
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

// Covers the loose forms that must be read without complaint: blank lines, indentation, carriage
// returns, any spacing around the equals sign, indented comments and a last line with no newline.
// The empty [home] section shows that a name alone makes a profile, with face-down as its
// stacking.
TEST(ProfileTexts, ReadWhatAPersonWrites) {
    const ProfileText read = readProfileText(
        "# mine\n"
        "\n"
        "  [office]  \r\n"
        "\tstacking=face-up\r\n"
        "   # the tray on the left\n"
        "tray   =   printed-side-down\n"
        "leading-edge = bottom\n"
        "rotate-backs = yes\n"
        "[home]\n"
        "[hall]\n"
        "uuid = urn:uuid:77\n"
        "stacking = face-down");
    EXPECT_TRUE(read.complaints.empty()) << read.complaints.front().complaint;
    EXPECT_EQ(
        described(read.profiles),
        (std::vector<std::string>{"[office] uuid= face-up printed-side-down bottom rotated",
                                  "[home] uuid= face-down", "[hall] uuid=urn:uuid:77 face-down"}));
}

}  // namespace

// Stands in morvane itself, between the two unnamed namespaces, because googletest finds PrintTo
// by argument-dependent lookup, which does not look into an unnamed namespace nested in the type's
// own. Without it a failed comparison would not print the complaint as line and words.
void PrintTo(const ProfileComplaint& c, std::ostream* out) {
    *out << c.line << ": " << c.complaint;
}

namespace {

// One damaged text with the complete outcome expected of it: the complaints in order, and the
// profiles that survive.
struct DamagedCase {
    const char* title;
    std::string text;
    std::vector<ProfileComplaint> complaints;
    std::vector<std::string> profiles;  // what is still read
};

// The title is enough to identify a case; its text may hold newlines and control bytes that would
// garble the test output.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.title; }

class DamagedProfileTexts : public ::testing::TestWithParam<DamagedCase> {};

// Both lists are compared whole, so an extra complaint fails the test just as a missing one does,
// and so does a profile lost because reading stopped at the first bad line.
TEST_P(DamagedProfileTexts, AreToldByLineAndTheRestIsRead) {
    const DamagedCase& c = GetParam();
    const ProfileText read = readProfileText(c.text);
    EXPECT_EQ(read.complaints, c.complaints);
    EXPECT_EQ(described(read.profiles), c.profiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedProfileTexts,
    ::testing::ValuesIn(std::vector<DamagedCase>{
        {"an unknown stacking",
         "# x\n[office]\nstacking = sideways\ntray = printed-side-up\n",
         {{3, "unknown stacking 'sideways'"}},
         {"[office] uuid= face-down printed-side-up"}},
        {"unknown values of every key",
         "[a]\ntray = up\nleading-edge = left\nrotate-backs = maybe\nuuid = two words\nuuid =\n",
         {{2, "unknown tray 'up'"},
          {3, "unknown leading-edge 'left'"},
          {4, "unknown rotate-backs 'maybe'"},
          {5, "unknown uuid 'two words'"},
          {6, "unknown uuid ''"}},
         {"[a] uuid= face-down"}},
        {"an unknown key",
         "[office]\ncolour = red\nstacking = face-up\n",
         {{2, "unknown key 'colour'"}},
         {"[office] uuid= face-up"}},
        {"a key outside a section",
         "stacking = face-up\n[office]\nstacking = face-up\n",
         {{1, "'stacking' is outside any [section]"}},
         {"[office] uuid= face-up"}},
        {"a second section of one name, whose lines go with it",
         "[office]\nstacking = face-up\n[office]\nstacking = face-down\nbogus = 1\n[home]\n",
         {{3, "a second section for office"}, {5, "unknown key 'bogus'"}},
         {"[office] uuid= face-up", "[home] uuid= face-down"}},
        {"a key given twice, the first one kept",
         "[office]\nstacking = face-up\nstacking = face-down\n",
         {{3, "'stacking' is given twice for office"}},
         {"[office] uuid= face-up"}},
        {"a line that is nothing the file holds",
         "[office]\nface up\n",
         {{2, "not a [section], a key = value or a # comment: 'face up'"}},
         {"[office] uuid= face-down"}},
        {"a section's name badly written",
         "[off]ice]\nstacking = face-up\n[bad\\q]\n[open\n[]\n[ok\\x4b]\n",
         {{1, "not a section's name: '[off]ice]'"},
          {3, "not a section's name: '[bad\\q]'"},
          {4, "not a section's name: '[open'"},
          {5, "a section without a name"}},
         {"[okK] uuid= face-down"}},
        {"a cut escape at the name's end",
         "[a\\x4]\n[b\\]\n",
         {{1, "not a section's name: '[a\\x4]'"}, {2, "not a section's name: '[b\\]'"}},
         {}},
        {"a control byte in a damaged line, quoted",
         "[office]\nstacking = \x1b[2J\n",
         {{2, "unknown stacking $'\\033''[2J'"}},
         {"[office] uuid= face-down"}},
    }),
    testing::ByTitle{});

// Sets a variable for the length of a scope, or unsets it when value is null, and puts the earlier
// state back at the end. The environment is shared by all tests in the process, so a value left
// behind would change the outcome of later ones.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, since the pointer from getenv may no longer be
        // valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // Null and "" are different requests: null removes the variable, "" leaves it set but
        // empty.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    // A copy would restore the variable a second time, possibly after someone else had set it.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept and the destructor still reads it, so the name must outlive the
    // object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Only an absolute XDG_CONFIG_HOME counts; a relative one would name another file in each
// directory the program is run from.
TEST(PrinterProfiles, AreFoundWhereTheXdgRulesSay) {
    struct Case {
        const char* config;
        std::string path;
    };
    // HOME is pinned first, so that the fallback path is the same whoever runs the test.
    const ScopedEnvironment home("HOME", "/home/ann");
    for (const Case& c : {
             Case{"/etc/xdg-ann", "/etc/xdg-ann/morvane/printers.conf"},
             Case{nullptr, "/home/ann/.config/morvane/printers.conf"},
             Case{"", "/home/ann/.config/morvane/printers.conf"},
             Case{"config", "/home/ann/.config/morvane/printers.conf"},
             Case{"./config", "/home/ann/.config/morvane/printers.conf"},
         }) {
        // Made anew in each round and destroyed at its end, so every case starts from the
        // environment the test began with.
        const ScopedEnvironment config("XDG_CONFIG_HOME", c.config);
        // Streaming a null char pointer is not allowed, so the unset case gets a word of its own.
        EXPECT_EQ(PrinterProfiles::defaultPath(), c.path) << (c.config ? c.config : "unset");
    }
}

TEST(PrinterProfiles, OfAMissingFileAreNoneAndNoComplaint) {
    const TempDir dir;
    // The directory is missing as well as the file, as on a first run; neither is an error.
    const PrinterProfiles profiles(dir.file("missing/printers.conf"));
    EXPECT_TRUE(profiles.all().empty());
    EXPECT_TRUE(profiles.complaints().empty());
}

TEST(PrinterProfiles, ComplainWithTheFileAndTheLine) {
    const TempDir dir;
    const std::string path = dir.file("printers.conf");
    writeFile(path, "# x\n[office]\nstacking = sideways\n[home]\nstacking = face-up\n");
    const PrinterProfiles profiles(path);
    // A complaint is a finished line for the terminal, with program name, path, line number and
    // newline, so a caller has nothing to add.
    EXPECT_EQ(profiles.complaints(),
              (std::vector<std::string>{"morvane: " + path + ":3: unknown stacking 'sideways'\n"}));
    EXPECT_EQ(described(profiles.all()),
              (std::vector<std::string>{"[office] uuid= face-down", "[home] uuid= face-up"}));
}

TEST(PrinterProfiles, ThatCannotBeReadAreAComplaintAndAreNotWrittenOver) {
    const TempDir dir;
    const std::string path = dir.file("printers.conf");
    std::filesystem::create_directory(path);  // read(2) refuses a directory, even to root
    PrinterProfiles profiles(path);
    // An assertion rather than an expectation, because the next check indexes the first element.
    ASSERT_EQ(profiles.complaints().size(), 1u);
    EXPECT_TRUE(profiles.complaints()[0].starts_with("morvane: " + path + ": "))
        << profiles.complaints()[0];
    EXPECT_TRUE(profiles.all().empty());
    // What it holds is not known, so it is not written over.
    profiles.remember(profileOf("office", "", Stacking::FaceUp));
    // remember still works in memory; it is save that refuses, returning its reason as text where
    // success returns nullopt.
    EXPECT_EQ(profiles.save(), "morvane: " + path +
                                   ": not written: it could not be read, and what it holds "
                                   "would be lost\n");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(PrinterProfiles, SavedAreReadBackTheSameWithTheirDirectoryMadePrivate) {
    const TempDir dir;
    const std::string path = dir.file("config/morvane/printers.conf");
    // Under 027 a directory asked for with 0777 would get 0750 and a file asked for with 0666 gets
    // 0640. The 0700 checked below therefore cannot come from the umask alone, while the file's
    // 0640 can.
    const mode_t mask = ::umask(027);
    PrinterProfiles profiles(path);
    profiles.remember(profileOf("office", "urn:uuid:5", Stacking::FaceUp, TrayFace::PrintedSideUp,
                                LeadingEdge::Bottom, true));
    profiles.remember(profileOf("a]\\b", "", Stacking::FaceDown));
    // The result is held until the umask is back, since a failed assertion returns from the test
    // at once and would leave 027 in force for later tests.
    const auto failure = profiles.save();
    ::umask(mask);
    ASSERT_EQ(failure, std::nullopt) << *failure;
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("config/morvane").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, but keeps setuid, setgid and
    // sticky, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The outer directory was created by the same save, and must be as private as the inner one.
    ASSERT_EQ(::stat(dir.file("config").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The file takes the umask's mode, as any new file of the user's does.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A second object has only the file to go by, so this compares what reached the disk with what
    // the first still holds in memory.
    const PrinterProfiles again(path);
    EXPECT_TRUE(again.complaints().empty()) << again.complaints().front();
    EXPECT_EQ(described(again.all()), described(profiles.all()));
    // Nothing but the file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("config/morvane")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PrinterProfiles, SavedAgainKeepTheModeTheUserGaveTheFile) {
    const TempDir dir;
    const std::string path = dir.file("printers.conf");
    writeFile(path, "[office]\n");
    // chmod ignores the umask, so the file has exactly 0604. A common umask such as 022 or 077
    // would give a new file 0644 or 0600, so a save that replaced the file without carrying the
    // mode over would be caught.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    PrinterProfiles profiles(path);
    profiles.remember(profileOf("home", "", Stacking::FaceUp));
    ASSERT_EQ(profiles.save(), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

// The write fails half way, as on a full disk: the size limit stops it even for root. In a child,
// so that the limit binds nothing else.
TEST(PrinterProfiles, ThatFailToBeWrittenLeaveTheOldFileAsItWas) {
    const TempDir dir;
    const std::string path = dir.file("printers.conf");
    // At 35 bytes the old content is well below the limit of 100 set in the child, so only the
    // larger new text can run into it.
    const std::string old = "# kept\n[office]\nstacking = face-up\n";
    writeFile(path, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // EFBIG, which save can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        PrinterProfiles profiles(path);
        // Twenty names in brackets alone take more than 100 bytes, so the text cannot fit.
        for (int n = 0; n < 20; ++n)
            profiles.remember(profileOf("queue" + std::to_string(n), "", Stacking::FaceDown));
        const auto failure = profiles.save();
        // An expectation failing in the child would not reach the parent, so the verdict travels
        // as the exit status. Leaving by _exit runs no destructors, so the child does not clean up
        // the directory the parent still checks.
        const bool told = failure && failure->starts_with("morvane: " + path + ": ");
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so a child killed by a signal has
    // to be ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not told, naming the file";
    EXPECT_EQ(readFile(path), old);
    // A single entry means that no half-written replacement was left beside the old file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PrinterProfiles, ThatCannotMakeTheirDirectorySayWhy) {
    const TempDir dir;
    // A plain file takes the name the directory needs, which stops even root, where permission
    // bits would not.
    writeFile(dir.file("morvane"), "a file where the directory would go");
    PrinterProfiles profiles(dir.file("morvane/printers.conf"));
    profiles.remember(profileOf("office", "", Stacking::FaceUp));
    const auto failure = profiles.save();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("morvane: " + dir.file("morvane/printers.conf") + ": "))
        << *failure;
    // The file in the way must survive: save may not remove it to make room.
    EXPECT_EQ(readFile(dir.file("morvane")), "a file where the directory would go");
}

// A printer is known by its uuid where both sides have one, so a queue renamed or added again
// under another name is still known, and a new printer that took an old name is not.
TEST(PrinterProfiles, AreFoundByUuidThenByName) {
    const TempDir dir;
    PrinterProfiles profiles(dir.file("printers.conf"));
    profiles.remember(profileOf("office", "urn:uuid:1", Stacking::FaceUp));
    profiles.remember(profileOf("home", "", Stacking::FaceDown));
    struct Case {
        const char* destination;
        const char* uuid;
        std::optional<std::string> found;
    };
    // The rows with office show the order: a matching uuid wins over a different name, no uuid
    // falls back to the name, and urn:uuid:2 finds nothing although the name fits, because the two
    // uuids disagree. Home was stored without a uuid, so urn:uuid:3 cannot contradict it and the
    // name decides.
    for (const Case& c : {
             Case{"office", "urn:uuid:1", "[office] uuid=urn:uuid:1 face-up"},
             Case{"office-renamed", "urn:uuid:1", "[office] uuid=urn:uuid:1 face-up"},
             Case{"office", "", "[office] uuid=urn:uuid:1 face-up"},
             Case{"office", "urn:uuid:2", std::nullopt},
             Case{"home", "urn:uuid:3", "[home] uuid= face-down"},
             Case{"hall", "", std::nullopt},
         }) {
        const auto found = profiles.find(c.destination, c.uuid);
        EXPECT_EQ(found ? std::optional(described(*found)) : std::nullopt, c.found)
            << c.destination << " " << c.uuid;
    }
}

TEST(PrinterProfiles, RememberedReplaceThePrinterInItsPlace) {
    const TempDir dir;
    PrinterProfiles profiles(dir.file("printers.conf"));
    profiles.remember(profileOf("office", "urn:uuid:1", Stacking::FaceUp));
    profiles.remember(profileOf("home", "", Stacking::FaceDown));
    profiles.remember(profileOf("hall", "", Stacking::FaceDown));
    // Matches the first entry by uuid, so name and stacking change while it stays ahead of home
    // and hall. The next call has no uuid and replaces home by its name.
    profiles.remember(profileOf("office-2", "urn:uuid:1", Stacking::FaceDown));
    profiles.remember(profileOf("home", "", Stacking::FaceUp));
    EXPECT_EQ(described(profiles.all()),
              (std::vector<std::string>{"[office-2] uuid=urn:uuid:1 face-down",
                                        "[home] uuid= face-up", "[hall] uuid= face-down"}));
    // Forgetting matches as finding does: the unknown name does not matter, since the uuid is that
    // of office-2. The second call then returns false because nothing is left to remove.
    EXPECT_TRUE(profiles.forget("renamed", "urn:uuid:1"));
    EXPECT_FALSE(profiles.forget("office-2", "urn:uuid:1"));
    EXPECT_TRUE(profiles.forget("hall", ""));
    EXPECT_EQ(described(profiles.all()), (std::vector<std::string>{"[home] uuid= face-up"}));
}

}  // namespace
}  // namespace morvane

// --setup from a script: the answers given as options saved in printers.conf without printing,
// what is known shown and forgotten, a damaged file told and the rest of it used, and the
// destination checked with the print service first, as --print checks it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "support/print_service.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::CommandResult;
using testing::readFile;
using testing::runCommand;
using testing::writeFile;

// The private cupsd with a raw queue or two, a home of the test's own, and the profiles' file
// where XDG_CONFIG_HOME puts it.
class SetupCommand : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test's body, so the tests may
    // take both queues for granted. The second name holds ] and =, which have a meaning of their
    // own in printers.conf, to try the escaping.
    void SetUp() override {
        MORVANE_NEEDS_CUPS();
        ASSERT_TRUE(cups_.running()) << cups_.failure();
        ASSERT_TRUE(cups_.addRawQueue("office", printer_.port())) << cups_.failure();
        ASSERT_TRUE(cups_.addRawQueue("lab]2=x", printer_.port())) << cups_.failure();
    }

    // HOME is always inside the test's directory, so the profiles of whoever runs the tests are
    // neither read nor changed. Without `xdg` the variable is passed with no value rather than
    // left out, which the XDG rules treat as not set.
    std::vector<std::string> environment(bool xdg = true) const {
        std::vector<std::string> settings = cups_.clientSettings();
        settings.push_back("HOME=" + dir_.file("home"));
        settings.push_back(xdg ? "XDG_CONFIG_HOME=" + dir_.file("config") : "XDG_CONFIG_HOME=");
        return settings;
    }
    CommandResult run(const std::vector<std::string>& arguments, bool xdg = true) const {
        return runCommand(arguments, dir_.path(), {}, environment(xdg));
    }
    // The place that holds when XDG_CONFIG_HOME is given. A run with `xdg` false saves under
    // home/.config instead, and this path does not apply to it.
    std::string conf() const { return dir_.file("config/morvane/printers.conf"); }
    // The printer's uuid, by which what is known of it is found first.
    std::string uuidOf(const std::string& queue) const {
        const std::string uuid =
            testing::attributeOf(cups_.printerAttributes(queue), "printer-uuid");
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. It cannot be fatal in a function that returns a string.
        EXPECT_EQ(uuid.rfind("urn:uuid:", 0), 0u) << uuid << cups_.failure();
        return uuid;
    }

    // The order matters at the end: members are destroyed last to first, so cupsd stops before the
    // printer that both queues lead to.
    testing::StandInPrinter printer_;
    testing::PrivateCups cups_;
    testing::TempDir dir_;
};

// Each save is expected to begin with exactly this text, so a change to the program's header must
// be made here too.
constexpr std::string_view kHeader =
    "# printers known to morvane --setup; edit with care\n"
    "# stacking: face-down or face-up; tray: printed-side-up or printed-side-down (how the\n"
    "# fronts go back in for the backs); leading-edge: top or bottom (which edge of the fronts\n"
    "# goes in first); rotate-backs: yes or no\n";

TEST_F(SetupCommand, SavesTheAnswersGivenWithoutPrinting) {
    const CommandResult first = run({"--setup", "-d", "office", "--face-up", "--rotate-backs"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "");
    const std::string office = uuidOf("office");
    const std::string lab = uuidOf("lab]2=x");
    // The answers are told back in words. Stacking and turning were given as options, but nothing
    // was said about the tray, so that is reported as not known, with the command that teaches it.
    EXPECT_EQ(first.err, "morvane: saved in " + conf() +
                             ":\n"
                             "office (" +
                             office +
                             "):\n"
                             "  it stacks face up: the last page on top, printed side up\n"
                             "  how the fronts go back in the paper tray is not known: the test "
                             "sheet of morvane --setup -d office teaches it\n"
                             "  the backs come out upside down: --print turns them round in the "
                             "job\n");
    const CommandResult second = run({"--setup", "--face-down", "-d", "lab]2=x"});
    EXPECT_EQ(second.status, 0) << second.err;
    // The second save must keep the office entry it did not touch. In the section's name ] is
    // written as \] so that it does not end the name early, while = stands as it is. Tray and
    // leading edge are unknown and get no line, but rotate-backs is written even when it is no.
    EXPECT_EQ(readFile(conf()), std::string(kHeader) + "\n[office]\nuuid = " + office +
                                    "\nstacking = face-up\nrotate-backs = yes\n"
                                    "\n[lab\\]2=x]\nuuid = " +
                                    lab + "\nstacking = face-down\nrotate-backs = no\n");
    // A stacking given again replaces the answers; --rotate-backs alone keeps the stacking.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--setup", "-d", "office", "--face-down"},
          std::vector<std::string>{"--setup", "-d", "office", "--rotate-backs"}})
        EXPECT_EQ(run(arguments).status, 0);
    // Office began as face-up and yes. The first command makes it face-down and the second sets
    // rotate-backs to yes without losing face-down. The lab entry is as before.
    EXPECT_EQ(readFile(conf()), std::string(kHeader) + "\n[office]\nuuid = " + office +
                                    "\nstacking = face-down\nrotate-backs = yes\n"
                                    "\n[lab\\]2=x]\nuuid = " +
                                    lab + "\nstacking = face-down\nrotate-backs = no\n");
    EXPECT_TRUE(printer_.jobs().empty());
    EXPECT_TRUE(cups_.queuedJobs("office").empty());
}

TEST_F(SetupCommand, ShowsAndForgetsWhatIsKnown) {
    std::filesystem::create_directories(dir_.file("config/morvane"));
    const std::string office = uuidOf("office");
    // The file is written by hand to hold what the options above do not give, a tray and a leading
    // edge. The hall entry has no uuid and no such queue exists, so it shows what happens to
    // entries the command is not about.
    writeFile(conf(), "[office]\nuuid = " + office +
                          "\nstacking = face-down\ntray = printed-side-up\n"
                          "leading-edge = bottom\n[hall]\nstacking = face-up\n");
    const CommandResult shown = run({"--setup", "--show", "-d", "office"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.out,
              "office (" + office +
                  "):\n"
                  "  it stacks face down: page 1 at the bottom, printed side down\n"
                  "  the fronts go back in the paper tray printed side up, the bottom edge first\n"
                  "  the backs are printed as they are, not turned\n");

    const CommandResult forgot = run({"--setup", "--forget", "-d", "office"});
    EXPECT_EQ(forgot.status, 0) << forgot.err;
    EXPECT_EQ(forgot.err, "morvane: forgot office\n");
    // Saving writes the file anew from what was read rather than cutting out lines: the header
    // appears, and hall gains the rotate-backs = no that it did not have.
    EXPECT_EQ(readFile(conf()),
              std::string(kHeader) + "\n[hall]\nstacking = face-up\nrotate-backs = no\n");

    // Forgetting a printer that is not known is no error. The status stays 0, so a script can
    // repeat the command, and only the message differs.
    const CommandResult again = run({"--setup", "--forget", "-d", "office"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "morvane: nothing was known of office\n");
    const CommandResult none = run({"--setup", "--show", "-d", "office"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "nothing is known of office; morvane --setup -d office teaches it\n");
}

TEST_F(SetupCommand, UsesTheDefaultDestinationAndTheHomeWithoutXdg) {
    // The server's default is set here so that the next command can leave out -d and still mean
    // office.
    ASSERT_EQ(cups_.run({"lpadmin", "-d", "office"}).status, 0);
    const CommandResult saved = run({"--setup", "--face-up"}, false);
    EXPECT_EQ(saved.status, 0) << saved.err;
    const std::string path = dir_.file("home/.config/morvane/printers.conf");
    EXPECT_NE(
        readFile(path).find("\n[office]\nuuid = " + uuidOf("office") + "\nstacking = face-up\n"),
        std::string::npos)
        << readFile(path);
    // Nothing may be made under the XDG directory when the variable has no value, so the file has
    // one place and not two.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("config")));
}

TEST_F(SetupCommand, TellsADamagedFileByItsLineAndUsesTheRest) {
    std::filesystem::create_directories(dir_.file("config/morvane"));
    writeFile(conf(), "# mine\n[office]\nstacking = sideways\ntray = printed-side-down\n");
    const CommandResult shown = run({"--setup", "--show", "-d", "office"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "morvane: " + conf() + ":3: unknown stacking 'sideways'\n");
    // These words must come from the tray line, as the stacking was not understood. The entry has
    // no uuid, so it was found by the queue's name.
    EXPECT_NE(shown.out.find("printed side down"), std::string::npos) << shown.out;
}

// The destination is checked before anything is read or written, as --print checks it; a file
// that cannot be written is told and the status is 1.
TEST_F(SetupCommand, FailsOnAnUnknownDestinationOrAFileThatCannotBeWritten) {
    const CommandResult unknown = run({"--setup", "-d", "nowhere", "--face-up"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no printer or class is called nowhere"), std::string::npos)
        << unknown.err;
    // A directory made before the destination was checked would be left behind by a mistyped name.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("config")));

    // A plain file now has the name of the directory that is needed, so neither the directory nor
    // printers.conf below it can be made.
    writeFile(dir_.file("config"), "a file where the directory would go");
    const CommandResult unwritten = run({"--setup", "-d", "office", "--face-up"});
    EXPECT_EQ(unwritten.status, 1);
    EXPECT_EQ(unwritten.err.rfind("morvane: " + conf() + ": ", 0), 0u) << unwritten.err;
    // The answers must not be reported as saved when the write failed.
    EXPECT_EQ(unwritten.err.find("saved"), std::string::npos) << unwritten.err;
}

// This needs no fixture and no cupsd: the command line is refused before a server is asked. The
// socket does not exist, and status 2 marks misuse, where a failed destination gives 1.
TEST(SetupCommandLine, TakesNoDocument) {
    testing::TempDir dir;
    const CommandResult result = runCommand({"--setup", "doc.pdf"}, dir.path(), {},
                                            {"CUPS_SERVER=" + dir.file("no-such.sock")});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--setup takes no DOCUMENT: 'doc.pdf' is one too many"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace morvane

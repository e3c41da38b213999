#pragma once
// Runs the real binary as a script would: arguments, a working directory, standard input from a
// pipe fed by the test (or from a file), standard output and standard error collected; or with
// standard error on a pseudo-terminal. Also the model a split must match.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane::testing {

struct CommandResult {
    // The exit status; -1 when a signal ended the process. A clean exit with 143 after SIGTERM is
    // a promise of the command's, and a death by the signal's default action breaks it.
    int status = -1;
    int signal = 0;  // the signal that ended the process, 0 when it exited
    std::string out;
    std::string err;
};

struct CommandInput {
    std::optional<std::string> piped;  // fed through a pipe, which is then closed
    std::string fromFile;              // or read from this file
    long fileSizeLimit = -1;           // RLIMIT_FSIZE for the command, in bytes
    // Standard output is collected through a pipe, unless it is a pipe nobody reads (its read
    // end closed before the start) or the file named here.
    bool outputUnread = false;
    std::string outputFile;
    // A command that runs the binary, given the binary and the arguments after its own words.
    std::vector<std::string> wrapper;
};

CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& directory,
                         const CommandInput& input = {},
                         const std::vector<std::string>& environment = {});

// A running command whose standard input is a pipe the test writes to as it likes.
class RunningCommand {
public:
    // stderrOnTerminal: standard error (only it) is a pseudo-terminal's slave side. wrapper: a
    // command that runs the binary (strace and its options), its pid the one pid() gives.
    RunningCommand(const std::vector<std::string>& arguments, const std::string& directory,
                   bool stderrOnTerminal = false, const std::vector<std::string>& environment = {},
                   const std::vector<std::string>& wrapper = {});
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    void feed(const std::string& bytes);
    // The bytes fed that the command has not read yet.
    std::size_t unread() const;
    void closeInput();
    void signal(int number);
    // What standard error has shown so far, without waiting for more.
    const std::string& shownSoFar();
    // Waits for the end; collects what standard error showed.
    CommandResult finish();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int errors_ = -1;  // the pipe's read end, or the terminal's master side
    std::string shown_;
};

// Waits (up to a generous bound) until `condition` holds; false if it never did.
bool eventually(const std::function<bool()>& condition);

// The split as a few lines say it, to compare the real one with.
struct ExpectedSplit {
    std::string odd;
    std::string even;
    std::size_t pages = 0;
};
ExpectedSplit modelSplit(const std::string& document, bool reverseEven, bool pad);

}  // namespace morvane::testing

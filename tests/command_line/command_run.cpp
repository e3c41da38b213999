/*
 * Starts the binary in a process group of its own, with pipes or a pseudo-terminal on its standard
 * streams, and turns its end into a CommandResult. runCommand does this in one call: a thread
 * writes the input while drain reads the outputs to their end, then waitForEnd kills what remains
 * of the group and reaps the leader. RunningCommand spreads the same steps over its constructor,
 * the calls a test makes in between, and finish, with pid_ telling the destructor whether a
 * command is left to end. modelSplit starts no process and works out the expected split in memory.
 */
#include "command_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/child_groups.hpp"

namespace morvane::testing {

namespace {

// A command still running after this long is killed with its whole group, and says so: a test's
// own timeout would leave nothing behind either, but say less.
constexpr auto kLongestRun = std::chrono::seconds(45);
const std::string kKilledLate =
    "\n[the test killed the command after " + std::to_string(kLongestRun.count()) + " s]\n";

// Runs in the forked child and never returns. Failures leave through _exit, which skips the exit
// handlers and stdio buffers copied from the test: 126 when the directory can't be entered, 127
// when exec fails.
[[noreturn]] void execMorvane(const std::vector<std::string>& arguments,
                              const std::string& directory,
                              const std::vector<std::string>& environment,
                              const std::vector<std::string>& wrapper = {}) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // putenv keeps the pointer it is given, so each setting gets a copy of its own that lasts
    // until exec.
    for (const std::string& setting : environment) ::putenv(::strdup(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& word : wrapper) argv.push_back(const_cast<char*>(word.c_str()));
    if (!wrapper.empty()) {
        argv.push_back(const_cast<char*>(MORVANE_BINARY));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(wrapper[0].c_str(), argv.data());
        ::_exit(127);
    }
    argv.push_back(const_cast<char*>(MORVANE_BINARY));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(MORVANE_BINARY, argv.data());
    ::_exit(127);
}

// Expects the outputs to be drained already, since it waits without a time limit. A command killed
// by drain comes back as status -1 and signal 9.
void waitForEnd(pid_t pid, CommandResult& result) {
    // Whatever the leader left in its group goes with it, while the leader is unreaped and its
    // number can name no other group.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
    // Comes before the waitpid that reaps the leader, because from then on the system may give the
    // number to another process.
    forgetGroup(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        result.status = -1;
        result.signal = WTERMSIG(status);
    } else {
        result.status = WEXITSTATUS(status);
        result.signal = 0;
    }
}

// Goes on after a partial write or an interrupted one. Any other failure ends it without a word,
// so the caller can't tell how much was taken.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

// Reads every descriptor to its end (EOF, or EIO from a terminal whose slave side is closed),
// killing the command's group once it has run for too long.
void drain(std::vector<std::pair<int, std::string*>> sources, pid_t group) {
    const auto giveUp = std::chrono::steady_clock::now() + kLongestRun;
    bool killed = false;
    while (!sources.empty()) {
        std::vector<pollfd> waits;
        for (auto& source : sources) waits.push_back({source.first, POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        // The wait is clamped at 0 because poll takes a negative timeout as no limit. After the
        // kill, no limit is what is wanted: the closing descriptors end the loop.
        const int ready = ::poll(waits.data(), waits.size(),
                                 killed ? -1 : static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready == 0) {
            ::kill(-group, SIGKILL);
            killed = true;
            // The note goes to the first source, so callers put standard error first.
            sources.front().second->append(kKilledLate);
            continue;
        }
        if (ready < 0) continue;
        // Goes backwards so that erasing entry i leaves the lower indexes of waits and sources in
        // step.
        for (std::size_t i = waits.size(); i-- > 0;) {
            if (waits[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(sources[i].first, buffer, sizeof buffer);
            if (got > 0) {
                sources[i].second->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& directory,
                         const CommandInput& input, const std::vector<std::string>& environment) {
    int in[2], out[2], err[2];
    // Close-on-exec leaves the command only the copies dup2 makes. If it inherited in[1], it would
    // hold its own input open and never read an end of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        std::abort();
    if (input.outputUnread) {
        ::close(out[0]);
        out[0] = -1;
    }
    // Taken before the fork, as getpid in the child would give the child's own number.
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        endWithTheTest(test);
        // The command starts with SIGPIPE as a shell gives it, whatever the test process does.
        ::signal(SIGPIPE, SIG_DFL);
        // Both fromFile and outputFile are opened before execMorvane changes directory, so
        // relative paths start from the test's working directory, not the command's.
        int source = in[0];
        if (!input.piped) {
            source =
                ::open(input.fromFile.empty() ? "/dev/null" : input.fromFile.c_str(), O_RDONLY);
            if (source < 0) ::_exit(126);
        }
        if (input.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(input.fileSizeLimit),
                               static_cast<rlim_t>(input.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        int output = out[1];
        if (!input.outputFile.empty()) {
            // Neither creates nor truncates: the file must exist, or the child exits with 126, and
            // writing starts over its first bytes.
            output = ::open(input.outputFile.c_str(), O_WRONLY);
            if (output < 0) ::_exit(126);
        }
        ::dup2(source, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        execMorvane(arguments, directory, environment, input.wrapper);
    }
    // Set here too, so that the group exists before the guard may be asked to kill it.
    ::setpgid(pid, pid);
    watchGroup(pid);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Input and outputs move at the same time. Written from this thread before drain, an input
    // larger than the pipe holds could block for good against a command that is itself blocked on
    // a full output pipe.
    std::thread feeder([&] {
        if (input.piped) writeAll(in[1], *input.piped);
        ::close(in[1]);
    });
    CommandResult result;
    std::vector<std::pair<int, std::string*>> sources = {{err[0], &result.err}};
    if (out[0] >= 0) sources.push_back({out[0], &result.out});
    drain(sources, pid);
    feeder.join();
    if (out[0] >= 0) ::close(out[0]);
    ::close(err[0]);
    waitForEnd(pid, result);
    return result;
}

RunningCommand::RunningCommand(const std::vector<std::string>& arguments,
                               const std::string& directory, bool stderrOnTerminal,
                               const std::vector<std::string>& environment,
                               const std::vector<std::string>& wrapper) {
    int in[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) std::abort();
    if (stderrOnTerminal) {
        // openpty takes no close-on-exec flag, so both ends are marked afterwards.
        if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) std::abort();
        ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(err, O_CLOEXEC) != 0) {
        std::abort();
    }
    const pid_t test = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setsid();
        endWithTheTest(test);
        ::dup2(in[0], STDIN_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        execMorvane(arguments, directory, environment, wrapper);
    }
    watchGroup(pid_);
    ::close(in[0]);
    ::close(err[1]);
    input_ = in[1];
    errors_ = err[0];
}

RunningCommand::~RunningCommand() {
    // finish leaves -1 here, so a command already reaped is not signalled or waited for again.
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        CommandResult ignored;
        waitForEnd(pid_, ignored);
    }
    if (input_ >= 0) ::close(input_);
    if (errors_ >= 0) ::close(errors_);
}

void RunningCommand::feed(const std::string& bytes) { writeAll(input_, bytes); }

// Asks the pipe how many bytes it still holds; gives 0 once the input is closed or if the query
// fails.
std::size_t RunningCommand::unread() const {
    int waiting = 0;
    return input_ >= 0 && ::ioctl(input_, FIONREAD, &waiting) == 0
               ? static_cast<std::size_t>(waiting)
               : 0;
}

void RunningCommand::closeInput() {
    if (input_ >= 0) ::close(input_);
    // Keeps a second call, or the destructor, from closing a descriptor number that may since
    // belong to something else.
    input_ = -1;
}

// Reaches the leader alone, not its group; with a wrapper that is the wrapper. Call it before
// finish, which resets pid_.
void RunningCommand::signal(int number) { ::kill(pid_, number); }

// A poll with timeout 0 takes just what is there. The text stays in shown_, so later calls return
// the earlier output too, until finish moves it out.
const std::string& RunningCommand::shownSoFar() {
    for (;;) {
        pollfd readable{errors_, POLLIN, 0};
        if (::poll(&readable, 1, 0) <= 0 || (readable.revents & POLLIN) == 0) break;
        char buffer[65536];
        const ssize_t got = ::read(errors_, buffer, sizeof buffer);
        if (got <= 0) break;
        shown_.append(buffer, static_cast<std::size_t>(got));
    }
    return shown_;
}

// Starts from what shownSoFar already read, so err holds the whole output. The 45 s count from
// this call, not from the start. The input is not closed here: a command that reads to the end of
// its input needs closeInput first.
CommandResult RunningCommand::finish() {
    CommandResult result;
    result.err = std::move(shown_);
    drain({{errors_, &result.err}}, pid_);
    waitForEnd(pid_, result);
    pid_ = -1;
    return result;
}

// The condition is tested before the clock, so one that already holds returns at once, and it gets
// a last try after the final sleep.
bool eventually(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ExpectedSplit modelSplit(const std::string& document, bool reverseEven, bool pad) {
    std::vector<std::string> pages;
    std::string page;
    for (char byte : document) {
        page += byte;
        // The form feed stays with the page it ends, so "a\fb" gives "a\f" and "b", and a document
        // ending in a form feed gains no empty page.
        if (byte == '\f') pages.push_back(std::move(page)), page.clear();
    }
    if (!page.empty()) pages.push_back(page);

    ExpectedSplit split;
    split.pages = pages.size();
    std::vector<std::string> even;
    // Index 0 is page 1, so even indexes go to odd. Even pages are kept apart until the end so
    // that they can be reversed whole.
    for (std::size_t i = 0; i < pages.size(); ++i)
        (i % 2 == 0 ? split.odd : even.emplace_back()) += pages[i];
    // With 3 pages the even side has one page fewer than the odd side, and a blank one evens them.
    // Added before the reversal, it then comes first.
    if (pad && pages.size() % 2 == 1) even.push_back("\f");
    if (reverseEven) {
        // For "a\fb\fc\fd" the even pages "b\f", "d" become "d", "b\f"; without the added form
        // feed they would join into one page "db\f".
        std::reverse(even.begin(), even.end());
        // A last page without its form feed that no longer comes last gets one.
        if (even.size() > 1 && even.front().back() != '\f') even.front() += '\f';
    }
    for (const std::string& evenPage : even) split.even += evenPage;
    return split;
}

}  // namespace morvane::testing

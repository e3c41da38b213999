/*
 * Runs a PDF split in a forked child and streams what it yields back over one pipe. A message is a
 * Header followed by as many bytes as its size says: output bytes as they are made, then a read
 * failure if there was one, then the result. The child reads the document through the host's own
 * call, while the parent writes the outputs and asks whether to stop. The parent reads until the
 * pipe closes or the split is stopped, then waits for the child and works out how it ended.
 */
#include "split/pdf_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace morvane {

namespace {

enum class Kind : std::uint8_t { Output, ReadFailure, Result };

// The address space the child may take: far beyond what a document of the most pages one split
// takes needs, and a bound on what the library may take on any other. The sanitizers' run-times
// reserve terabytes of it, so not under them.
constexpr rlim_t kAddressSpace = rlim_t{8} << 30;

// Lowers only the soft limit and leaves a tighter one as it is. A soft limit is at most the hard
// one, so a hard limit under 8 GiB ends at the early return.
void boundAddressSpace() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    rlimit bound{};
    if (::getrlimit(RLIMIT_AS, &bound) != 0) return;
    if (bound.rlim_cur != RLIM_INFINITY && bound.rlim_cur <= kAddressSpace) return;
    bound.rlim_cur = kAddressSpace;
    ::setrlimit(RLIMIT_AS, &bound);
#endif
}

// Sent as its raw bytes, which works because both ends are the same program after a fork and so
// agree on the layout. The slot has meaning for Output alone; the other kinds send 0.
struct Header {
    Kind kind;
    std::int32_t slot;
    std::uint64_t size;
};

struct Child {
    int pipe;
    const PdfHost* host;
};

bool sendAll(int fd, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t sent = ::write(fd, at, size);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool send(int fd, Kind kind, int slot, const void* bytes, std::size_t size) {
    const Header header{kind, slot, size};
    return sendAll(fd, &header, sizeof header) && sendAll(fd, bytes, size);
}

bool childRead(void* context, std::int64_t offset, std::uint8_t* into, std::size_t size) {
    const Child& child = *static_cast<Child*>(context);
    return child.host->read(child.host->context, offset, into, size);
}

bool childWrite(void* context, int slot, const std::uint8_t* bytes, std::size_t size) {
    return send(static_cast<Child*>(context)->pipe, Kind::Output, slot, bytes, size);
}

// Stopping is the program's to see: it ends the child when it sees a signal.
bool childStopping(void*) { return false; }

// A read failure as bytes: its numbers, then the name.
std::vector<std::uint8_t> flattened(const FileFailure& failure) {
    // 12 bytes of numbers and 2 for the error make 14; the name takes the rest, so it needs no
    // length of its own.
    std::vector<std::uint8_t> bytes(sizeof(std::int32_t) * 3 + sizeof(std::uint16_t));
    const std::int32_t numbers[3] = {failure.slot, static_cast<std::int32_t>(failure.step),
                                     failure.systemError};
    std::memcpy(bytes.data(), numbers, sizeof numbers);
    std::memcpy(bytes.data() + sizeof numbers, &failure.error, sizeof failure.error);
    bytes.insert(bytes.end(), failure.name.begin(), failure.name.end());
    return bytes;
}

// Must mirror flattened. Fewer than 14 bytes give nullopt, and exactly 14 a failure with an empty
// name.
std::optional<FileFailure> unflattened(const std::vector<std::uint8_t>& bytes) {
    std::int32_t numbers[3];
    if (bytes.size() < sizeof numbers + sizeof(std::uint16_t)) return std::nullopt;
    std::memcpy(numbers, bytes.data(), sizeof numbers);
    FileFailure failure;
    failure.slot = numbers[0];
    failure.step = static_cast<FileStep>(numbers[1]);
    failure.systemError = numbers[2];
    std::memcpy(&failure.error, bytes.data() + sizeof numbers, sizeof failure.error);
    failure.name.assign(bytes.begin() + sizeof numbers + sizeof(std::uint16_t), bytes.end());
    return failure;
}

[[noreturn]] void runChild(int pipe, PdfEntry split, const PdfHost& host, const PdfRequest& request,
                           std::optional<FileFailure> (*readFailure)(void* context)) {
    // A fault of the library ends the child as the fault would, for the program to tell.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
        ::signal(fault, SIG_DFL);
    boundAddressSpace();
    // An exception must not unwind into the parent's code that the fork copied. It ends the child
    // with status 1 and no signal, so the parent sees neither a result nor endedBy.
    try {
        Child child{pipe, &host};
        const PdfHost calls{&child, host.length, childRead, childWrite, childStopping};
        PdfResult result{};
        split(&calls, &request, &result);
        // Asked here because the reads ran in this process, and what they leave in its memory is
        // not seen by the parent.
        if (auto failure = readFailure(host.context)) {
            const std::vector<std::uint8_t> bytes = flattened(*failure);
            send(pipe, Kind::ReadFailure, 0, bytes.data(), bytes.size());
        }
        send(pipe, Kind::Result, 0, &result, sizeof result);
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

bool receiveAll(int fd, void* into, std::size_t size, const PdfHost& host, bool& stopped) {
    auto* at = static_cast<std::uint8_t*>(into);
    while (size > 0) {
        if (!stopped && host.stopping(host.context)) {
            stopped = true;
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        // The 100 ms timeout brings the loop back to the stop check even while the library works
        // without sending anything.
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::optional<ChildSplit> splitInChild(PdfEntry split, const PdfHost& host,
                                       const PdfRequest& request,
                                       std::optional<FileFailure> (*readFailure)(void* context)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(ends[0]);
        runChild(ends[1], split, host, request, readFailure);
    }
    ::close(ends[1]);

    ChildSplit done;
    bool stopped = false;  // the program ended the child
    std::vector<std::uint8_t> bytes;
    Header header{};
    while (!stopped && receiveAll(ends[0], &header, sizeof header, host, stopped)) {
        // A result of another size is read and dropped below, leaving finished false. After a good
        // one the loop goes on until the child's exit closes the pipe.
        if (header.kind == Kind::Result && header.size == sizeof done.result) {
            done.finished = receiveAll(ends[0], &done.result, sizeof done.result, host, stopped);
            continue;
        }
        bytes.resize(header.size);
        if (!receiveAll(ends[0], bytes.data(), bytes.size(), host, stopped)) break;
        if (header.kind == Kind::ReadFailure) done.readFailure = unflattened(bytes);
        if (header.kind == Kind::Output &&
            !host.write(host.context, header.slot, bytes.data(), bytes.size()))
            stopped = true;
    }
    // Killed before the wait, which would otherwise last until the child ended by itself.
    if (stopped) ::kill(child, SIGKILL);
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!stopped && !done.finished && WIFSIGNALED(status)) done.endedBy = WTERMSIG(status);
    // A stop may be seen after the result has arrived, while waiting for the pipe to close; the
    // split still counts as unfinished.
    if (stopped) done.finished = false;
    return done;
}

}  // namespace morvane

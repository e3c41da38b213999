#include "app/fatal_traps.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "app/end_steps.hpp"
#include "errors/error_report.hpp"
#include "errors/message_table.hpp"
#include "errors/statement_location.hpp"
#include "errors/termination.hpp"

namespace morvane {

namespace {

// Everything the handler touches is prepared beforehand in plain static storage.
struct FixedBytes {
    std::array<char, 128> bytes{};
    std::size_t size = 0;
    void set(std::string_view text) {
        size = std::min(text.size(), bytes.size());
        std::copy_n(text.data(), size, bytes.data());
    }
};

FixedBytes stackOverflowReport;
FixedBytes divideReport;
volatile FatalEndRestore terminalRestore = nullptr;

std::uintptr_t stackLow = 0;  // the main thread's stack, as the system reserves it
std::uintptr_t stackHigh = 0;
constexpr std::uintptr_t kGuardSlack = 1 << 16;

alignas(16) std::array<char, 1 << 16> alternateStack;

void writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void putTerminalBack() noexcept {
    if (FatalEndRestore restore = terminalRestore; restore != nullptr) restore();
}

[[noreturn]] void endFatally(const FixedBytes& report) {
    putTerminalBack();
    writeAll(STDOUT_FILENO, report.bytes.data(), report.size);
    ::_exit(kFatalExitStatus);
}

bool onStackGuard(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return stackHigh != 0 && at + kGuardSlack >= stackLow && at < stackHigh;
}

extern "C" void segmentationTrap(int, siginfo_t* info, void*) {
    if (onStackGuard(info->si_addr)) endFatally(stackOverflowReport);
    // Any other bad access (or a SIGSEGV sent from outside) is a plain crash: put the terminal
    // back and let the system end the process as it would have. The signal raised here is
    // blocked until the handler returns and then meets the default action.
    putTerminalBack();
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
}

extern "C" void divisionTrap(int, siginfo_t*, void*) { endFatally(divideReport); }

void findMainStack() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
        stackLow = reinterpret_cast<std::uintptr_t>(low);
        stackHigh = stackLow + size;
    }
    ::pthread_attr_destroy(&attributes);
}

}  // namespace

void installFatalTraps() {
    stackOverflowReport.set(reportBytes(message::kStackOverflow, currentLocation()));
    divideReport.set(reportBytes(message::kIntegerDivide, currentLocation()));
    findMainStack();

    stack_t alternate{};
    alternate.ss_sp = alternateStack.data();
    alternate.ss_size = alternateStack.size();
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_sigaction = segmentationTrap;
    ::sigaction(SIGSEGV, &action, nullptr);
    action.sa_sigaction = divisionTrap;
    ::sigaction(SIGFPE, &action, nullptr);
    // The other faults (a bad bus access, an illegal instruction, abort()) come through the
    // termination handlers, which tell them from the same signals sent by another process.
    setFaultEnd(putTerminalBack);
}

void removeFatalTraps() {
    ::signal(SIGSEGV, SIG_DFL);
    ::signal(SIGFPE, SIG_DFL);
}

void setFatalEndRestore(FatalEndRestore restore) noexcept { terminalRestore = restore; }

}  // namespace morvane

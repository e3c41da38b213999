#pragma once
// Ends that come from outside: every catchable signal whose default action would end the
// process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals and the
// rest of endingSignals()). The handler only records the signal; the program notices it at its
// next safe point: between blocks of the split, when a wait for a key or for a tune is
// interrupted. `checkTermination` then throws ProgramEnd{Way::Signal}, so the files hold an
// exact prefix of the split and the terminal is put back by the ordinary end path.
//
// SIGBUS, SIGILL, SIGABRT, SIGSYS and SIGTRAP are also how the system reports a fault of the
// program itself (a bad access, an illegal instruction, abort(), a refused system call, a
// breakpoint). Only when another process sent one is it a request to end; a fault cannot be
// carried on from, so it ends as a crash, after the fault end (the terminal put back).

#include <signal.h>
#include <sys/types.h>

#include <span>

namespace morvane {

// Installs the handlers (without SA_RESTART, so blocking calls return EINTR). A signal that was
// ignored when the program was started stays ignored.
void installTerminationHandlers();
// The signal received, or 0.
int terminationSignal() noexcept;
// Throws ProgramEnd{Way::Signal, signal} when a terminating signal has arrived.
void checkTermination();
// Forgets a SIGINT that was recorded (and nothing else), for a program that asked the user what
// Ctrl-C should do and was told to carry on.
void forgetInterrupt() noexcept;

// Every signal the handlers take: SIGKILL and SIGSTOP cannot be caught, and SIGPIPE and SIGXFSZ
// are left to start-up, which ignores them so that a failed write is reported as a write.
std::span<const int> endingSignals();
// Whether the system also raises the signal for a fault of the program itself.
bool alsoMeansAFault(int signal) noexcept;
// Whether the delivery described by `info` was sent by another process (kill, sigqueue, tgkill)
// rather than raised by the system for a fault or by the program itself (abort, raise).
bool sentByAnotherProcess(const siginfo_t& info, pid_t self) noexcept;

// What a fault's end calls before the process is ended by the signal, to put the terminal back;
// it must be async-signal-safe. nullptr: nothing to put back.
using FaultEnd = void (*)() noexcept;
void setFaultEnd(FaultEnd faultEnd) noexcept;

// What the handler calls once a terminating signal is recorded, to wake a wait of the program's
// that watches for it (a byte into a pipe the wait polls): a signal that lands after the last
// look for one and before the wait begins interrupts no call, and must not leave the program
// waiting for a key. It must be async-signal-safe. nullptr: nothing to wake.
using TerminationWake = void (*)() noexcept;
void setTerminationWake(TerminationWake wake) noexcept;

}  // namespace morvane

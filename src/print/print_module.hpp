#pragma once
// What the program and a print module say to each other. A module (morvane-print.so, built from
// src/cups, holds libcups) is loaded for --print only, so that no other run pays for loading the
// library and the libraries it needs. As with the PDF module, only plain structures and calls
// cross between the two, and nothing is thrown: every call fills a PrintAnswer, its text in
// fixed arrays, each ended by a zero byte.

#include <cstddef>

#include "print/print_service.hpp"

namespace morvane {

extern "C" {

inline constexpr std::size_t kPrintTextSize = 1024;

enum class PrintOutcome : int {
    Done,
    NoService,  // the rest as PrintFailure::Kind says
    NoDestination,
    UnknownDestination,
    Refused,
    Interrupted,
    OutOfMemory,
};

struct PrintAnswer {
    PrintOutcome outcome;
    char destination[kPrintTextSize];  // as PrintFailure has them
    char detail[kPrintTextSize];
    char remedy[kPrintTextSize];
    int job;  // as PrintFailure has it
};

struct PrintDestinationState {
    bool accepting;
    bool paused;
    char message[kPrintTextSize];  // as DestinationState has them
    char reasons[kPrintTextSize];
    char remedy[kPrintTextSize];
};

struct PrintDestinationTraits {
    bool raw;  // as DestinationTraits has them
    double paperWidth;
    double paperHeight;
    PaperDelivery delivery;
    char deliverySaid[kPrintTextSize];
    char uuid[kPrintTextSize];
    int trayCapacity;
};

inline constexpr std::size_t kPrintAttributes = 32;

struct PrintJobTicket {
    char type[kPrintTextSize];  // as JobTicket has them; the first `count` attributes are set
    char attributes[kPrintAttributes][kPrintTextSize];
    int count;
};

struct PrintJobStatus {
    JobState state;
    char reasons[kPrintTextSize];
};

// A module's calls, on a session that open makes (nullptr when it cannot) and close ends. They
// do as PrintService's of the same names; a name given or given back is at most
// kPrintTextSize bytes with its zero, and `named` is nullptr when none is given.
struct PrintCalls {
    void* (*open)();
    void (*close)(void* session);
    void (*connect)(void* session, PrintAnswer* answer);
    void (*chooseDestination)(void* session, const char* named, char* chosen, PrintAnswer* answer);
    void (*destinationState)(void* session, PrintDestinationState* state, PrintAnswer* answer);
    void (*destinationTraits)(void* session, PrintDestinationTraits* traits, PrintAnswer* answer);
    void (*ticket)(void* session, const char* type, PrintJobTicket* ticket, PrintAnswer* answer);
    // `interrupted` (with its `context`) is asked between pieces of the upload; nonzero stops it.
    // `held` nonzero: as submitHeld.
    void (*submit)(void* session, const char* title, const char* type, int fd, int held,
                   int (*interrupted)(void* context), void* context, int* job, PrintAnswer* answer);
    void (*release)(void* session, int job, PrintAnswer* answer);
    // `count` options, each name=value, at most kPrintAttributes of them.
    void (*setJobOptions)(void* session, const char* const* options, int count,
                          PrintAnswer* answer);
    void (*jobStatus)(void* session, int job, PrintJobStatus* status, PrintAnswer* answer);
    void (*cancel)(void* session, int job, PrintAnswer* answer);
};

// A module's one entry: its calls.
using PrintEntry = const PrintCalls* (*)();

}  // extern "C"

}  // namespace morvane

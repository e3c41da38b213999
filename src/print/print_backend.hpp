#pragma once
// What the program and its print module say to each other: the module (morvane-print.so, from
// src/cups) holds libcups and implements this; the print room loads it for --print only. Nothing
// is thrown between the two: every call gives back a failure or nothing.

#include <optional>
#include <string>

#include "print/print_service.hpp"

namespace morvane {

class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    virtual std::optional<PrintFailure> connect() noexcept = 0;
    virtual std::optional<PrintFailure> chooseDestination(const std::optional<std::string>& named,
                                                          std::string& chosen) noexcept = 0;
    virtual std::optional<PrintFailure> destinationState(DestinationState& state) noexcept = 0;
    virtual std::optional<PrintFailure> submit(const std::string& title, DocumentType type, int fd,
                                               int& job) noexcept = 0;
    virtual std::optional<PrintFailure> jobStatus(int job, JobStatus& status) noexcept = 0;
    virtual std::optional<PrintFailure> cancel(int job) noexcept = 0;
};

using MakePrintBackend = PrintBackend* (*)();

// The module's one entry; its name carries the version of this interface.
inline constexpr const char* kPrintEntry = "morvane_print_backend_1";
inline constexpr const char* kPrintModuleName = "morvane-print.so";

}  // namespace morvane

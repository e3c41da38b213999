#pragma once
// The bytes an end writes to standard output, and where they go.

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/statement_location.hpp"

namespace morvane {

// The 8-byte module name every full report carries.
inline constexpr std::string_view kModuleName = "MORVANE ";

// The report of one code, as a pure function:
//   error numbers and class 0x90: CR LF, message, " in module MORVANE  at address SSSS:OOOO", CR LF
//   0x9400 up to 0x9A00 (start-up failures): CR LF and the message only
//   0x9A00 and above (fatal): the text of 0x9AFF, then the failure's own text
std::string reportBytes(std::uint16_t code, StatementLocation where);

// Where the report, "*Break*" and the key-wait prompt go: byte by byte, unbuffered, a failed
// write ignored.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void writeByte(std::uint8_t byte) noexcept = 0;
    void write(std::string_view bytes) noexcept {
        for (char c : bytes) writeByte(static_cast<std::uint8_t>(c));
    }
};

// The report of reportBytes written straight to `output`: nothing is allocated, so an end for
// want of memory still gets its report.
void writeReport(ReportOutput& output, std::uint16_t code, StatementLocation where) noexcept;

// File descriptor 1, one write(2) per byte: nothing waits in a buffer when the process ends.
class StandardOutput final : public ReportOutput {
public:
    void writeByte(std::uint8_t byte) noexcept override;
};

}  // namespace morvane

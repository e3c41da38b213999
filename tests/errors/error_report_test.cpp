/*
 * Checks the exact bytes of an error report for codes of several ranges, and that report output
 * passes them on one at a time. Low error numbers and 0x9000 are followed by module and address,
 * the 0x98 codes stand alone, and the 0x9A codes get a run-time error heading.
 */
#include "errors/error_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

struct ReportCase {
    std::uint16_t code;
    StatementLocation where;
    std::string bytes;
};

TEST(ReportBytes, EveryClass) {
    // Both halves of the address are printed as four upper-case hex digits with leading zeros, so
    // 0x00AF reads 00AF.
    const std::vector<ReportCase> cases = {
        {76, {0x1F4A, 0x0156}, "\r\nPath not found in module MORVANE  at address 1F4A:0156\r\n"},
        {61, {0x0000, 0x00AF}, "\r\nDisk full in module MORVANE  at address 0000:00AF\r\n"},
        // a number without an entry still gets its location
        {77, {0xABCD, 0xEF01}, "\r\nUnprintable error in module MORVANE  at address ABCD:EF01\r\n"},
        {0x9000,
         {0x1F4A, 0x0010},
         "\r\nString space corrupt in module MORVANE  at address 1F4A:0010\r\n"},
        {0x9800, {0x1F4A, 0x0010}, "\r\nRequires DOS 2.10 or later"},
        {0x9801, {0x1F4A, 0x0010}, "\r\nError during runtime initialization"},
        {0x9A00, {0x1F4A, 0x0010}, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
        {0x9A03, {0x1F4A, 0x0010}, "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"},
    };
    for (const ReportCase& c : cases) EXPECT_EQ(reportBytes(c.code, c.where), c.bytes) << c.code;
}

// Supplies just the single-byte hook; the inherited write has to reach it once per byte.
struct RecordedOutput final : ReportOutput {
    void writeByte(std::uint8_t byte) noexcept override { bytes.push_back(byte); }
    std::vector<std::uint8_t> bytes;
};

TEST(ReportOutput, WritesEveryByteSeparately) {
    RecordedOutput out;
    // The explicit length keeps the zero byte and the b, which a plain C string would lose.
    out.write(std::string_view("a\0b", 3));
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{'a', 0, 'b'}));
}

}  // namespace
}  // namespace morvane

/*
 * Puts a report together from table texts and hands each piece to a callback. The string form and
 * the direct form share this one composer, so their bytes cannot differ; only the destination of
 * the pieces does.
 */
#include "errors/error_report.hpp"

#include <unistd.h>

#include <cerrno>

#include "errors/message_table.hpp"

namespace morvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The report piece by piece, to whatever `put` adds the pieces to.
template <typename Put>
void composeReport(std::uint16_t code, StatementLocation where, Put put) {
    // Fatal texts carry their own line breaks, so none are added.
    if (code >= message::kFirstFatal) {
        put(messageText(message::kRunTimeError));
        put(messageText(code));
        return;
    }
    put(kLineEnd);
    put(messageText(code));
    if (code < message::kFirstWithoutLocation) {
        put(messageText(message::kIn));
        put(messageText(message::kModule));
        put(kModuleName);
        put(messageText(message::kAtAddress));
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        char digits[9];
        for (int i = 0; i < 4; ++i) {
            // The shifts 12, 8, 4, 0 take the highest digit first: segment 0x1A2B and offset
            // 0x003C give "1A2B:003C".
            digits[i] = kDigits[(where.segment >> (12 - 4 * i)) & 0xF];
            digits[5 + i] = kDigits[(where.offset >> (12 - 4 * i)) & 0xF];
        }
        digits[4] = ':';
        put(std::string_view(digits, sizeof digits));
        put(kLineEnd);
    }
}

}  // namespace

std::string reportBytes(std::uint16_t code, StatementLocation where) {
    std::string out;
    composeReport(code, where, [&](std::string_view piece) { out += piece; });
    return out;
}

void writeReport(ReportOutput& output, std::uint16_t code, StatementLocation where) noexcept {
    composeReport(code, where, [&](std::string_view piece) { output.write(piece); });
}

void StandardOutput::writeByte(std::uint8_t byte) noexcept {
    // A one-byte write cannot be partial, so only an interruption is worth repeating.
    while (::write(STDOUT_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace morvane

#include "errors/error_report.hpp"

#include <unistd.h>

#include <cerrno>

#include "errors/message_table.hpp"

namespace morvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void appendHex4(std::string& out, std::uint16_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string reportBytes(std::uint16_t code, StatementLocation where) {
    std::string out;
    if (code >= message::kFirstFatal) {
        out += messageText(message::kRunTimeError);
        out += messageText(code);
        return out;
    }
    out += kLineEnd;
    out += messageText(code);
    if (code < message::kFirstWithoutLocation) {
        out += messageText(message::kIn);
        out += messageText(message::kModule);
        out += kModuleName;
        out += messageText(message::kAtAddress);
        appendHex4(out, where.segment);
        out += ':';
        appendHex4(out, where.offset);
        out += kLineEnd;
    }
    return out;
}

void StandardOutput::writeByte(std::uint8_t byte) noexcept {
    while (::write(STDOUT_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace morvane

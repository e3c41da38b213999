/*
 * Packs the message list into one block of bytes at compile time and finds texts by scanning that
 * block from the front. The list serves only to build the block; lookups read the packed bytes.
 * messageText turns small error numbers into table keys, asks findText, and falls back to the
 * "Unprintable error" entry. Nothing is allocated and no state changes, so the views handed out
 * stay valid.
 */
#include "errors/message_table.hpp"

#include <array>
#include <string>

namespace morvane {

namespace {

struct Entry {
    std::uint16_t key;
    std::string_view text;
};

// Error 5 gets the key 0x1005, and error 255 gets 0x10FF, which is also message::kUnprintable.
constexpr std::uint16_t errorKey(int number) { return static_cast<std::uint16_t>(0x1000 + number); }

// In table order; the first entry with a key wins.
constexpr std::array kEntries{
    Entry{errorKey(2), "Syntax error"},
    Entry{errorKey(3), "RETURN without GOSUB"},
    Entry{errorKey(4), "Out of DATA"},
    Entry{errorKey(5), "Illegal function call"},
    Entry{errorKey(6), "Overflow"},
    Entry{errorKey(7), "Out of memory"},
    Entry{errorKey(9), "Subscript out of range"},
    Entry{errorKey(10), "Duplicate definition"},
    Entry{errorKey(11), "Division by zero"},
    Entry{errorKey(13), "Type mismatch"},
    Entry{errorKey(14), "Out of string space"},
    Entry{errorKey(16), "String formula too complex"},
    Entry{errorKey(19), "No RESUME"},
    Entry{errorKey(20), "RESUME without error"},
    Entry{errorKey(24), "Device timeout"},
    Entry{errorKey(25), "Device fault"},
    Entry{errorKey(27), "Out of paper"},
    Entry{errorKey(39), "CASE ELSE expected"},
    Entry{errorKey(40), "Variable required"},
    Entry{errorKey(50), "FIELD overflow"},
    Entry{errorKey(51), "Internal error"},
    Entry{errorKey(52), "Bad file name or number"},
    Entry{errorKey(53), "File not found"},
    Entry{errorKey(54), "Bad file mode"},
    Entry{errorKey(55), "File already open"},
    Entry{errorKey(56), "FIELD statement active"},
    Entry{errorKey(57), "Device I/O error"},
    Entry{errorKey(58), "File already exists"},
    Entry{errorKey(59), "Bad record length"},
    Entry{errorKey(61), "Disk full"},
    Entry{errorKey(62), "Input past end of file"},
    Entry{errorKey(63), "Bad record number"},
    Entry{errorKey(64), "Bad file name"},
    Entry{errorKey(67), "Too many files"},
    Entry{errorKey(68), "Device unavailable"},
    Entry{errorKey(69), "Communication-buffer overflow"},
    Entry{errorKey(70), "Permission denied"},
    Entry{errorKey(71), "Disk not ready"},
    Entry{errorKey(72), "Disk-media error"},
    Entry{errorKey(73), "Advanced feature unavailable"},
    Entry{errorKey(74), "Rename across disks"},
    Entry{errorKey(75), "Path/File access error"},
    Entry{errorKey(76), "Path not found"},
    Entry{errorKey(255), "Unprintable error"},

    Entry{0x8000, "Redo from start"},
    Entry{0x8001, "Bytes free\r"},
    Entry{0x8006, "Random-number seed (-32768 to 32767)"},
    Entry{0x8007, "Hit any key to return to system"},
    Entry{0x8008, " in "},
    Entry{0x8009, " of "},
    Entry{0x800A, "line "},
    Entry{0x800B, "module "},
    Entry{0x800C, " at address "},
    Entry{0x800D, "*Break*"},

    Entry{0x9000, "String space corrupt"},
    Entry{0x9005, "Error in EXE file"},
    Entry{0x9006, "STOP"},
    Entry{0x9007, "Out of stack space"},

    Entry{0x9400, "No line number in "},

    Entry{0x9800, "Requires DOS 2.10 or later"},
    Entry{0x9801, "Error during runtime initialization"},
    Entry{0x9802, "Out of memory"},
    Entry{0x9803, "DOS memory-arena error"},
    Entry{0x9804, "Far heap corrupt"},

    Entry{0x9A00, "R6000\r\n- stack overflow\r\n"},
    Entry{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    Entry{0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    Entry{0x9A05, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n$"},
    Entry{0x9A06, "\r\nrun-time error R6006\r\n- bad format on exec\r\n$"},
    Entry{0x9A07, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n$"},
    Entry{0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    Entry{0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    Entry{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    Entry{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    Entry{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    Entry{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    Entry{0x9AFF, "\r\nrun-time error "},
};
// Stops the build when an entry is added or lost without this count being changed too.
static_assert(kEntries.size() == 77);

constexpr std::string_view kMarker = "<<FMSG>>";
constexpr std::uint16_t kEndKey = 0xFFFF;

// The marker and the end key, plus two key bytes, the text and a zero byte for each entry; "STOP"
// takes 2 + 4 + 1 = 7 bytes. It must agree with what buildStored writes: a larger block would
// overrun the array, which fails to compile, and a smaller one would leave zeros at the end.
constexpr std::size_t storedSize() {
    std::size_t size = kMarker.size() + 2;
    for (const Entry& entry : kEntries) size += 2 + entry.text.size() + 1;
    return size;
}

// clang-format off
constexpr std::array<char, storedSize()> buildStored() {
    std::array<char, storedSize()> bytes{};
    std::size_t at = 0;
    auto put = [&](unsigned byte) { bytes[at++] = static_cast<char>(byte & 0xFF); };
    for (char c : kMarker) put(static_cast<unsigned char>(c));
    for (const Entry& entry : kEntries) {
        // Low byte first, as keyAt reads it: 0x9A03 is stored as 03 9A.
        put(entry.key);
        put(entry.key >> 8);
        for (char c : entry.text) put(static_cast<unsigned char>(c));
        // The zero is what ends a text for the scan, so no text may contain one.
        put(0);
    }
    put(kEndKey);
    put(kEndKey >> 8);
    return bytes;
}
// clang-format on

// Built at compile time: a fatal trap reads it from a signal handler.
constexpr std::array<char, storedSize()> kStored = buildStored();

// Needs at + 1 to lie inside the block. The casts to unsigned char matter where char is signed: a
// byte such as 0x9A would otherwise widen to a negative number and spoil the other half of the
// key.
std::uint16_t keyAt(std::string_view stored, std::size_t at) noexcept {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(stored[at]) |
                                      (static_cast<unsigned char>(stored[at + 1]) << 8));
}

// Walks entry by entry from just after the marker. The first key is at 8 and its text "Syntax
// error" at 10; the zero is at 22, so the next key is at 23. A key that is not there gives a view
// with a null data pointer.
std::string_view findText(std::uint16_t wanted) noexcept {
    const std::string_view stored = storedMessageTable();
    std::size_t at = kMarker.size();
    // Both bytes of a key must be there before it is read.
    while (at + 2 <= stored.size()) {
        const std::uint16_t key = keyAt(stored, at);
        // Tested before the comparison with the wanted key, so the end key is never matched as an
        // entry.
        if (key == kEndKey) break;
        at += 2;
        const std::size_t end = stored.find('\0', at);
        if (end == std::string_view::npos) break;
        if (key == wanted) return stored.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

}  // namespace

std::string_view storedMessageTable() noexcept { return {kStored.data(), kStored.size()}; }

std::string_view messageText(std::uint16_t key) noexcept {
    // 7 becomes 0x1007 while 0x8008 stays as it is. 0 becomes 0x1000, which has no entry and so
    // ends at the fallback.
    const std::uint16_t wanted = key < 256 ? errorKey(key) : key;
    // The test is for a null pointer and not for an empty text, so an entry with an empty text
    // would still count as found.
    if (wanted != kEndKey)
        if (const std::string_view text = findText(wanted); text.data() != nullptr) return text;
    return findText(message::kUnprintable);
}

}  // namespace morvane

/*
 * Checks the stored message table byte by byte and then the lookup built on the same keys. The
 * table is an eight-byte marker, then entries of a two-byte key, a text and a zero byte, and at
 * the end the key 0xFFFF without a text. The first tests compare its start, end and inner pieces
 * and walk it from entry to entry; the later ones ask messageText for listed and unlisted keys,
 * the latter falling back to "Unprintable error".
 */
#include "errors/message_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

using namespace std::string_literals;

// The low byte comes first: 0x1002 gives 02 10. The result is two bytes long even when one is
// zero, as in 0x8000, which gives 00 80.
std::string keyBytes(std::uint16_t key) {
    return {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
}

TEST(StoredMessageTable, StartsWithMarkerAndFirstEntries) {
    const std::string_view stored = storedMessageTable();
    // The s suffix makes these std::string values, so adding '\0' appends a real zero byte to the
    // text.
    const std::string expected = "<<FMSG>>"s + keyBytes(0x1002) + "Syntax error"s + '\0' +
                                 keyBytes(0x1003) + "RETURN without GOSUB"s + '\0';
    EXPECT_EQ(stored.substr(0, expected.size()), expected);
}

TEST(StoredMessageTable, EndsWithFatalHeadingThenEndKey) {
    const std::string_view stored = storedMessageTable();
    const std::string expected = keyBytes(0x9A0F) + "R6015\r\n- unexpected interrupt\r\n"s + '\0' +
                                 keyBytes(0x9AFF) + "\r\nrun-time error "s + '\0' + "\xFF\xFF"s;
    // This must stop the test if the table is too short: the subtraction below is unsigned and
    // would wrap to a huge offset, on which substr throws.
    ASSERT_GE(stored.size(), expected.size());
    EXPECT_EQ(stored.substr(stored.size() - expected.size()), expected);
}

// Most pieces run on into the next key, which also proves that the two entries are neighbours:
// after 0x10FF comes 0x8000, and after 0x8001 comes 0x8006.
TEST(StoredMessageTable, EntriesInsideKeepTheirBytes) {
    const std::string_view stored = storedMessageTable();
    for (const std::string& piece :
         {keyBytes(0x10FF) + "Unprintable error"s + '\0' + keyBytes(0x8000) + "Redo from start"s,
          keyBytes(0x8001) + "Bytes free\r"s + '\0' + keyBytes(0x8006),
          keyBytes(0x9A05) + "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n$"s + '\0',
          keyBytes(0x9007) + "Out of stack space"s + '\0' + keyBytes(0x9400)}) {
        EXPECT_NE(stored.find(piece), std::string_view::npos) << piece;
    }
}

TEST(StoredMessageTable, HoldsSeventySevenEntries) {
    const std::string_view stored = storedMessageTable();
    int entries = 0;
    // The walk starts behind the eight bytes of the marker.
    std::size_t at = 8;
    while (!(static_cast<unsigned char>(stored[at]) == 0xFF &&
             static_cast<unsigned char>(stored[at + 1]) == 0xFF)) {
        // The search skips the two key bytes, because a key such as 0x8000 holds a zero that would
        // pass for the end of a text. For the first entry, at 8, the text fills 10 to 21 and its
        // zero is at 22, so the next entry starts at 23.
        at = stored.find('\0', at + 2) + 1;
        ++entries;
    }
    EXPECT_EQ(entries, 77);
    // The end key's two bytes must be the last in the table, with nothing behind them.
    EXPECT_EQ(at + 2, stored.size());
}

// Every key with its text, in table order.
const std::vector<std::pair<std::uint16_t, std::string>> kEveryEntry = {
    {0x1002, "Syntax error"},
    {0x1003, "RETURN without GOSUB"},
    {0x1004, "Out of DATA"},
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x1007, "Out of memory"},
    {0x1009, "Subscript out of range"},
    {0x100A, "Duplicate definition"},
    {0x100B, "Division by zero"},
    {0x100D, "Type mismatch"},
    {0x100E, "Out of string space"},
    {0x1010, "String formula too complex"},
    {0x1013, "No RESUME"},
    {0x1014, "RESUME without error"},
    {0x1018, "Device timeout"},
    {0x1019, "Device fault"},
    {0x101B, "Out of paper"},
    {0x1027, "CASE ELSE expected"},
    {0x1028, "Variable required"},
    {0x1032, "FIELD overflow"},
    {0x1033, "Internal error"},
    {0x1034, "Bad file name or number"},
    {0x1035, "File not found"},
    {0x1036, "Bad file mode"},
    {0x1037, "File already open"},
    {0x1038, "FIELD statement active"},
    {0x1039, "Device I/O error"},
    {0x103A, "File already exists"},
    {0x103B, "Bad record length"},
    {0x103D, "Disk full"},
    {0x103E, "Input past end of file"},
    {0x103F, "Bad record number"},
    {0x1040, "Bad file name"},
    {0x1043, "Too many files"},
    {0x1044, "Device unavailable"},
    {0x1045, "Communication-buffer overflow"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {0x1049, "Advanced feature unavailable"},
    {0x104A, "Rename across disks"},
    {0x104B, "Path/File access error"},
    {0x104C, "Path not found"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8001, "Bytes free\r"},
    {0x8006, "Random-number seed (-32768 to 32767)"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x8009, " of "},
    {0x800A, "line "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x9000, "String space corrupt"},
    {0x9005, "Error in EXE file"},
    {0x9006, "STOP"},
    {0x9007, "Out of stack space"},
    {0x9400, "No line number in "},
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9801, "Error during runtime initialization"},
    {0x9802, "Out of memory"},
    {0x9803, "DOS memory-arena error"},
    {0x9804, "Far heap corrupt"},
    {0x9A00, "R6000\r\n- stack overflow\r\n"},
    {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    {0x9A05, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n$"},
    {0x9A06, "\r\nrun-time error R6006\r\n- bad format on exec\r\n$"},
    {0x9A07, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n$"},
    {0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    {0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    {0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    {0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    {0x9AFF, "\r\nrun-time error "},
};

TEST(MessageText, FindsEveryKeyWithItsText) {
    // The same count as in the stored table, so an entry missing from this list is noticed and not
    // silently left untested.
    ASSERT_EQ(kEveryEntry.size(), 77u);
    for (const auto& [key, text] : kEveryEntry) {
        EXPECT_EQ(messageText(key), text) << std::hex << key;
    }
}

// A plain error number is looked up as 0x1000 plus itself: 76 is 0x4C and finds 0x104C, "Path not
// found", while 77 finds nothing. 255 lands on 0x10FF, the entry of the fallback text itself.
// 0xFFFF marks the table's end and must not be taken for an entry.
TEST(MessageText, ErrorNumbersAndKeysAndMissingOnes) {
    const std::vector<std::pair<std::uint16_t, std::string>> cases = {
        {5, "Illegal function call"},  {0x1005, "Illegal function call"},
        {0x8000, "Redo from start"},   {1, "Unprintable error"},
        {77, "Unprintable error"},     {0x10FF, "Unprintable error"},
        {255, "Unprintable error"},    {76, "Path not found"},
        {0, "Unprintable error"},      {0x9A01, "Unprintable error"},
        {0xFFFF, "Unprintable error"}, {0x1100, "Unprintable error"},
    };
    for (const auto& [key, text] : cases) EXPECT_EQ(messageText(key), text) << std::hex << key;
}

// Goes through the gaps in the list, such as 8, whose key 0x1008 has no entry. Numbers that are
// listed are skipped here, as their texts are checked above.
TEST(MessageText, EveryNumberWithoutEntryIsUnprintable) {
    for (int number = 1; number <= 255; ++number) {
        const auto key = static_cast<std::uint16_t>(0x1000 + number);
        bool listed = false;
        for (const auto& entry : kEveryEntry) listed = listed || entry.first == key;
        if (!listed) {
            EXPECT_EQ(messageText(static_cast<std::uint16_t>(number)), "Unprintable error");
        }
    }
}

}  // namespace
}  // namespace morvane

/*
 * Exercises numbered file slots against real temporary files, pipes and devices, and against
 * system calls that are made to fail or are counted on the way. A refused operation surfaces as a
 * thrown ProgramEnd, which small helpers turn into a plain error number, with 0 for success, so
 * that tables of names and errno values can be compared with it. The replaced calls are handed
 * over when the slots are built but read their settings when they run. A test can therefore open a
 * file normally and arrange a failure afterwards, and the object holding the settings has to
 * outlive the slots. Runs and gathered writes report a failure beside the count of bytes written
 * instead of throwing it.
 */
#include "files/file_slots.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "files/command_slots.hpp"
#include "files/file_failure.hpp"
#include "support/failing_calls.hpp"
#include "support/file_failures.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::FailingCalls;
using testing::failureOf;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The error number an open raises, or 0 when it opens.
std::uint16_t openError(FileSlots& slots, int slot, const std::string& name) {
    // Only ProgramEnd is caught; an exception of another type leaves the helper and fails the test
    // by itself.
    try {
        slots.openSlot(slot, name);
        return 0;
    } catch (const ProgramEnd& end) {
        // A non-fatal check, so the code is still returned and the caller's own comparison is
        // reported too.
        EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
        return end.code();
    }
}

// Runs a callable and gives the number of the error it raises, or 0 when it returns. Unlike
// openError it does not look at the way the program ends, and a value the callable returns is
// dropped.
template <typename Operation>
std::uint16_t errorOf(Operation operation) {
    try {
        operation();
        return 0;
    } catch (const ProgramEnd& end) {
        return end.code();
    }
}

// One name and the error its opening must raise. The name is a function of the directory because
// the table is built when the tests are registered, before the temporary directory of a test
// exists.
struct NameCase {
    const char* title;
    std::function<std::string(const TempDir&)> name;
    // 0 means that the open succeeds; the test derives from it whether the slot must be open
    // afterwards.
    std::uint16_t error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.title; }

class OpeningOnLinux : public ::testing::TestWithParam<NameCase> {};

// The directory is filled before the name is made, since some cases depend on what is there:
// "plain/out.txt" gives 76 because "plain" is a file, and "folder" gives 75 because it is a
// directory. After a refusal the slot must still be free.
TEST_P(OpeningOnLinux, RaisesTheErrorTheNameCallsFor) {
    TempDir dir;
    writeFile(dir.file("plain"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    FileSlots slots;
    EXPECT_EQ(openError(slots, 2, GetParam().name(dir)), GetParam().error) << GetParam().title;
    EXPECT_EQ(slots.isOpen(2), GetParam().error == 0);
}

// Makes a socket in the file system and returns its path. Binding creates the directory entry, and
// closing the descriptor does not remove it, so the later open meets a socket that nobody holds.
// Linux refuses that with ENXIO, which the table of refusals below also maps to 68.
std::string unixSocketIn(const TempDir& dir) {
    const std::string path = dir.file("socket");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path ends
    // in a NUL.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    return path;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, OpeningOnLinux,
    ::testing::Values(
        NameCase{"empty", [](const TempDir&) { return std::string(); }, 52},
        NameCase{"printer", [](const TempDir&) { return std::string("LPT1:"); }, 54},
        NameCase{"screen with more letters", [](const TempDir&) { return std::string("scrn:xyz"); }, 54},
        NameCase{"keyboard", [](const TempDir&) { return std::string("Kybd:"); }, 54},
        NameCase{"console", [](const TempDir&) { return std::string("cons:out"); }, 54},
        NameCase{"pipe", [](const TempDir&) { return std::string("pipe:"); }, 68},
        NameCase{"pipe in capitals with a command", [](const TempDir&) { return std::string("PIPE:sort"); }, 68},
        NameCase{"star", [](const TempDir& d) { return d.file("*.txt"); }, 64},
        NameCase{"question mark", [](const TempDir& d) { return d.file("page?.txt"); }, 64},
        NameCase{"NUL byte", [](const TempDir& d) { return d.file(std::string("a\0b", 3)); }, 64},
        NameCase{"component over the limit", [](const TempDir& d) { return d.file(std::string(256, 'n')); }, 64},
        NameCase{"component at the limit", [](const TempDir& d) { return d.file(std::string(255, 'n')); }, 0},
        NameCase{"path over the limit",
                 [](const TempDir& d) {
                     // Grows by nine characters at a time until it has at least 4200, past the
                     // 4096 Linux allows for a path. The added components have eight letters each,
                     // well below the limit of 255, so it is the whole length that is refused.
                     // None of these directories exist, yet 64 is expected and not the 76 of a
                     // missing directory.
                     std::string path = d.path().string();
                     while (path.size() < 4200) path += "/abcdefgh";
                     return path;
                 },
                 64},
        NameCase{"missing directory", [](const TempDir& d) { return d.file("missing/out.txt"); }, 76},
        NameCase{"file used as a directory", [](const TempDir& d) { return d.file("plain/out.txt"); }, 76},
        NameCase{"a directory", [](const TempDir& d) { return d.file("folder"); }, 75},
        NameCase{"a socket", unixSocketIn, 68},
        NameCase{"device-like name without the colon", [](const TempDir& d) { return d.file("LPT1"); }, 0},
        NameCase{"colon later in the name", [](const TempDir& d) { return d.file("LPT12:"); }, 0}),
    [](const auto& param) { return std::to_string(param.index); });
// clang-format on

struct SerialCase {
    std::string name;
    // Decides between 54 and 68 for settings that are well formed; for malformed ones it makes no
    // difference.
    bool portPresent;
    std::uint16_t error;
};

void PrintTo(const SerialCase& c, std::ostream* out) {
    *out << c.name << (c.portPresent ? " with the port" : " without the port");
}

class SerialPortNames : public ::testing::TestWithParam<SerialCase> {};

// Settings are judged before the port is looked for. "COM1:9600,N,8,1" gives 54 with the port and
// 68 without it, while "COM1:1234" gives 64 in both cases. Fields may be left empty, as in
// "COM1:,,,", but a further comma after the last of "9600,N,8,1" is malformed.
TEST_P(SerialPortNames, AreReadAsSettingsBeforeTheOpenFails) {
    FailingCalls failing;
    failing.portPresent = GetParam().portPresent;
    FileSlots slots(failing.calls());
    EXPECT_EQ(openError(slots, 1, GetParam().name), GetParam().error) << GetParam().name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Settings, SerialPortNames,
    ::testing::Values(SerialCase{"COM1:", true, 54}, SerialCase{"com2:9600,n,8,1", true, 54},
                      SerialCase{"COM1:1200,E,7,1.5,RS,CS500,LF", true, 54},
                      SerialCase{"COM1:,,,", true, 54}, SerialCase{"COM1:9600,N,8,1", false, 68},
                      SerialCase{"COM2:", false, 68}, SerialCase{"COM1:1234", true, 64},
                      SerialCase{"COM1:9600,X", true, 64}, SerialCase{"COM1:9600,N,9", true, 64},
                      SerialCase{"COM1:9600,N,8,3", true, 64}, SerialCase{"COM1:9600,N,8,1,XYZ", true, 64},
                      SerialCase{"COM1:9600,N,8,1,", true, 64}, SerialCase{"COM1:1234", false, 64}));
// clang-format on

// Refusals of the file system that tests cannot bring about for real, put in place of the open.
struct RefusalCase {
    const char* title;
    int readWrite, writeOnly, readOnly;  // errno of each kind of access, 0 when it is granted
    int create;                          // errno of creating the file, when it is missing
    // When false the file is not written beforehand, so the open goes on to creating it and meets
    // the errno in create.
    bool fileExists;
    std::uint16_t error;
    SlotAccess access;  // when it opens
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.title; }

class OpeningRefused : public ::testing::TestWithParam<RefusalCase> {};

// Shows which refusals lead to a try with less access. EACCES or EROFS for reading and writing
// moves on to writing only, then to reading only, and the first access granted is the slot's.
// EMFILE, ENOMEM or EIO ends the attempt at once: those cases grant the other two kinds of access,
// so a fallback would open the file and the expected error would not appear.
TEST_P(OpeningRefused, FallsBackOrRaisesItsError) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    if (c.fileExists) writeFile(dir.file("f"), "contents");
    FailingCalls failing;
    failing.openPath = dir.file("f");
    // Keyed by the whole access mode and not by a bit, because O_RDONLY is 0 on Linux. Kinds of
    // access that are granted get no entry.
    for (auto [access, refusal] :
         {std::pair{O_RDWR, c.readWrite}, {O_WRONLY, c.writeOnly}, {O_RDONLY, c.readOnly}})
        if (refusal != 0) failing.openErrnoByAccess[access] = refusal;
    failing.createErrno = c.create;
    FileSlots slots(failing.calls());
    EXPECT_EQ(openError(slots, 2, dir.file("f")), c.error);
    EXPECT_EQ(slots.isOpen(2), c.error == 0);
    // Access is compared only for a slot that opened; in the refused cases the table leaves that
    // field empty and it carries no meaning.
    if (c.error == 0) {
        EXPECT_EQ(slots.access(2), c.access);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errnos, OpeningRefused,
    ::testing::Values(
        RefusalCase{"permission refused for all", EACCES, EACCES, EACCES, 0, true, 75, {}},
        RefusalCase{"read-only file system for all", EROFS, EROFS, EROFS, 0, true, 70, {}},
        RefusalCase{"file busy", ETXTBSY, ETXTBSY, ETXTBSY, 0, true, 70, {}},
        RefusalCase{"lease held", EAGAIN, EAGAIN, EAGAIN, 0, true, 70, {}},
        RefusalCase{"no file handles", EMFILE, 0, 0, 0, true, 75, {}},
        RefusalCase{"no file handles in the system", ENFILE, 0, 0, 0, true, 75, {}},
        RefusalCase{"out of memory", ENOMEM, 0, 0, 0, true, 7, {}},
        RefusalCase{"device error", EIO, 0, 0, 0, true, 57, {}},
        RefusalCase{"no such device", ENODEV, 0, 0, 0, true, 68, {}},
        RefusalCase{"no such device or address", ENXIO, 0, 0, 0, true, 68, {}},
        RefusalCase{"device busy", EBUSY, EBUSY, EBUSY, 0, true, 70, {}},
        RefusalCase{"no medium in the drive", ENOMEDIUM, 0, 0, 0, true, 71, {}},
        RefusalCase{"medium of an unknown type", EMEDIUMTYPE, 0, 0, 0, true, 72, {}},
        RefusalCase{"writing only", EACCES, 0, 0, 0, true, 0, SlotAccess::WriteOnly},
        RefusalCase{"reading only", EACCES, EACCES, 0, 0, true, 0, SlotAccess::ReadOnly},
        RefusalCase{"reading only on a read-only file system", EROFS, EROFS, 0, 0, true, 0, SlotAccess::ReadOnly},
        RefusalCase{"directory full when creating", 0, 0, 0, ENOSPC, false, 67, {}},
        RefusalCase{"no inode left in the quota", 0, 0, 0, EDQUOT, false, 67, {}},
        RefusalCase{"creating refused", 0, 0, 0, EACCES, false, 75, {}},
        RefusalCase{"creating on a read-only file system", 0, 0, 0, EROFS, false, 70, {}}));
// clang-format on

struct TransferCase {
    const char* title;
    bool write;
    int errnoValue;
    std::uint16_t error;
    // False for the two errnos that report a lack of space, ENOSPC and EDQUOT: the failed write
    // also frees the slot. After the other failures the slot stays open and can be used again.
    bool slotStaysOpen;
};

void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.title; }

class TransferFailure : public ::testing::TestWithParam<TransferCase> {};

// The file is opened before a failure is arranged, so the open succeeds and only the transfer
// meets the errno. Reads and writes share one table because both go through the same kind of
// mapping: EIO is 57 and ENOMEDIUM is 71 in either direction.
TEST_P(TransferFailure, RaisesTheMappedError) {
    const TransferCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("f"), "contents");
    FailingCalls failing;
    FileSlots slots(failing.calls());
    slots.openSlot(2, dir.file("f"));
    if (c.write) {
        failing.writePath = dir.file("f");
        // Nothing may be written before the failure, so the very first byte is refused and the
        // file has to keep its contents.
        failing.writeBudget = 0;
        failing.writeErrno = c.errnoValue;
        EXPECT_EQ(errorOf([&] { slots.writeByte(2, 'x'); }), c.error);
    } else {
        failing.readPath = dir.file("f");
        failing.readErrno = c.errnoValue;
        EXPECT_EQ(errorOf([&] { slots.readByte(2); }), c.error);
    }
    // Checked after the error, since a slot can be freed on the way to raising it.
    EXPECT_EQ(slots.isOpen(2), c.slotStaysOpen);
    EXPECT_EQ(readFile(dir.file("f")), "contents");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errnos, TransferFailure,
    ::testing::Values(TransferCase{"disk full", true, ENOSPC, 61, false},
                      TransferCase{"quota used up", true, EDQUOT, 61, false},
                      TransferCase{"device error on a write", true, EIO, 57, true},
                      TransferCase{"write-protected", true, EROFS, 70, true},
                      TransferCase{"write refused", true, EPERM, 75, true},
                      TransferCase{"file too large", true, EFBIG, 63, true},
                      TransferCase{"lock conflict", true, EAGAIN, 70, true},
                      TransferCase{"out of memory", true, ENOMEM, 7, true},
                      TransferCase{"device busy on a write", true, EBUSY, 70, true},
                      TransferCase{"no medium on a write", true, ENOMEDIUM, 71, true},
                      TransferCase{"medium of an unknown type on a read", false, EMEDIUMTYPE, 72, true},
                      TransferCase{"no medium on a read", false, ENOMEDIUM, 71, true},
                      TransferCase{"device error on a read", false, EIO, 57, true},
                      TransferCase{"read of a directory", false, EISDIR, 75, true},
                      TransferCase{"position not settable", false, ESPIPE, 63, true}));
// clang-format on

// A slot that could only be opened for reading has written nothing to cut off, and its file
// cannot be cut through it.
TEST(CuttingSlot, LeavesASlotOpenedForReadingOnlyAlone) {
    TempDir dir;
    writeFile(dir.file("f"), "contents");
    FailingCalls failing;
    failing.openPath = dir.file("f");
    // O_RDONLY is missing from the map, so the third kind of access is granted and the slot ends
    // up read-only.
    failing.openErrnoByAccess = {{O_RDWR, EACCES}, {O_WRONLY, EACCES}};
    FileSlots slots(failing.calls());
    slots.openSlot(2, dir.file("f"));
    ASSERT_EQ(slots.access(2), SlotAccess::ReadOnly);
    // The slot still stands at position 0, where a real cut would empty the file. The unchanged
    // contents below show that none took place.
    EXPECT_EQ(errorOf([&] { slots.cutAtPosition(2); }), 0);
    EXPECT_TRUE(slots.isOpen(2));
    EXPECT_EQ(readFile(dir.file("f")), "contents");
}

// The slot is given up even though the system reports an error. On Linux a descriptor is released
// by a close that fails, so closing it again could hit a file that has since been given the same
// number.
TEST(ClosingSlot, FailingCloseFreesTheSlotThenRaises) {
    TempDir dir;
    FailingCalls failing;
    FileSlots slots(failing.calls());
    slots.openSlot(3, dir.file("f"));
    failing.closeErrno = EIO;
    EXPECT_EQ(errorOf([&] { slots.closeSlot(3); }), 57);
    EXPECT_FALSE(slots.isOpen(3));
    // The failure is still arranged here, so a result of 0 shows that no close reaches the system
    // for a free slot.
    EXPECT_EQ(errorOf([&] { slots.closeSlot(3); }), 0) << "closing a free slot does nothing";
}

// Opening must not truncate: the file is as it was after one byte has been read and the slot
// closed.
TEST(OpeningFiles, ExistingFileKeepsItsContents) {
    TempDir dir;
    writeFile(dir.file("doc"), "abc");
    FileSlots slots;
    slots.openSlot(1, dir.file("doc"));
    EXPECT_EQ(slots.access(1), SlotAccess::ReadWrite);
    EXPECT_EQ(slots.position(1), 0);
    EXPECT_EQ(slots.readByte(1), std::optional<std::uint8_t>('a'));
    slots.closeSlot(1);
    EXPECT_EQ(readFile(dir.file("doc")), "abc");
}

TEST(OpeningFiles, MissingFileIsCreatedEmptyWithTheUmaskApplied) {
    TempDir dir;
    // The umask belongs to the whole process. It is put back straight after the open and before
    // the first assertion, so a failing check cannot leave it changed for later tests.
    const mode_t saved = umask(027);
    FileSlots slots;
    slots.openSlot(1, dir.file("new"));
    umask(saved);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("new").c_str(), &info), 0);
    // 0666 without the bits of 027 is 0640: the group loses writing and others lose everything.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(slots.readByte(1), std::nullopt);
    EXPECT_EQ(slots.position(1), 0);
}

// In code page 437 byte 0x82 is e with an acute accent, and 0x80 is a capital C with a cedilla.
// The first name has to find a file that already exists under its UTF-8 spelling; the second has
// to create one, with its mixed case kept.
TEST(OpeningFiles, CodePage437NamesReachTheFileSystemAsUtf8) {
    TempDir dir;
    writeFile(dir.file("r\xC3\xA9sum\xC3\xA9.txt"), "cv");
    FileSlots slots;
    slots.openSlot(1, dir.file("r\x82sum\x82.txt"));
    EXPECT_EQ(slots.readByte(1), std::optional<std::uint8_t>('c'));
    slots.openSlot(2, dir.file("Mixed\x80"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Mixed\xC3\x87")))
        << "nothing is upper-cased or dropped";
}

TEST(OpeningFiles, SlotAlreadyOpenIsRefused) {
    TempDir dir;
    FileSlots slots;
    slots.openSlot(2, dir.file("a"));
    EXPECT_EQ(openError(slots, 2, dir.file("b")), 55);
    // Slot 4 is out of range and gives 52, the number an empty name also gets, and not the 55 of
    // an occupied slot.
    EXPECT_EQ(openError(slots, 4, dir.file("b")), 52);
}

// Slot 2 writes "ab" at 0 and 1, then slot 3 writes "X" at its own position 0, over the "a". Slot
// 2 stands at 2 and reads the "2" there, which takes it to 3, while slot 3 stays at 1. The
// contents are read with both slots still open, so the writes must have reached the file by then.
TEST(BytePositions, EachSlotKeepsItsOwnPositionOnOneFile) {
    TempDir dir;
    writeFile(dir.file("f"), "0123456789");
    FileSlots slots;
    slots.openSlot(2, dir.file("f"));
    slots.openSlot(3, dir.file("f"));
    EXPECT_TRUE(slots.sameFile(2, 3));
    slots.writeByte(2, 'a');
    slots.writeByte(2, 'b');
    slots.writeByte(3, 'X');
    EXPECT_EQ(slots.readByte(2), std::optional<std::uint8_t>('2'));
    EXPECT_EQ(slots.position(2), 3);
    EXPECT_EQ(slots.position(3), 1);
    EXPECT_EQ(readFile(dir.file("f")), "Xb23456789");
}

// The end of the file is an absent byte and not an error, and asking again there does not move the
// slot past the end.
TEST(BytePositions, ReadAtTheEndGivesNoByteAndKeepsThePosition) {
    TempDir dir;
    writeFile(dir.file("f"), "z");
    FileSlots slots;
    slots.openSlot(1, dir.file("f"));
    EXPECT_EQ(slots.readByte(1), std::optional<std::uint8_t>('z'));
    EXPECT_EQ(slots.readByte(1), std::nullopt);
    EXPECT_EQ(slots.position(1), 1);
}

TEST(PositionLimit, ReadStopsAtTheLastPositionButTheEndOfFileDoesNot) {
    FileSlots slots;
    // This device has no end, so only the position limit can stop the read.
    slots.openSlot(1, "/dev/zero");
    slots.setPosition(1, FileSlots::kLastPosition - 3);
    std::uint8_t block[10];
    // A block that crosses the limit is cut short without an error: three bytes are left of the
    // ten asked for. Only the next read, which starts at the limit, raises 63.
    EXPECT_EQ(slots.readBlock(1, block), 3u);
    EXPECT_EQ(errorOf([&] { slots.readByte(1); }), 63);
    EXPECT_EQ(slots.position(1), FileSlots::kLastPosition);

    TempDir dir;
    writeFile(dir.file("short"), "abc");
    slots.openSlot(2, dir.file("short"));
    slots.setPosition(2, FileSlots::kLastPosition);
    // At the same position the end of a three-byte file comes first: no byte and no error. The
    // inner check is evaluated inside the operation, so the result and the absence of an error are
    // tested by one read.
    EXPECT_EQ(errorOf([&] { EXPECT_EQ(slots.readByte(2), std::nullopt); }), 0);
}

// Two of the five bytes fit below the limit. They stay written and counted, with 63 reported
// beside the count, and the file ends exactly at the limit. It is sparse, so the large size needs
// hardly any disk space.
TEST(PositionLimit, WriteStopsAtTheLastPosition) {
    TempDir dir;
    FileSlots slots;
    slots.openSlot(2, dir.file("sparse"));
    slots.setPosition(2, FileSlots::kLastPosition - 2);
    const std::uint8_t bytes[5] = {'a', 'b', 'c', 'd', 'e'};
    const RunOutcome outcome = slots.writeRun(2, bytes);
    EXPECT_EQ(outcome.written, 2u);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->error, 63);
    // The single-byte write has no outcome to return, so the same refusal is thrown.
    EXPECT_EQ(errorOf([&] { slots.writeByte(2, 'f'); }), 63);
    EXPECT_EQ(std::filesystem::file_size(dir.file("sparse")),
              static_cast<std::uintmax_t>(FileSlots::kLastPosition));
}

// A name taken as a path reaches the system byte for byte: no device names, no refused "*" or
// "?", no code page 437.
TEST(OpeningPaths, TakeTheNameExactlyAsGiven) {
    TempDir dir;
    FileSlots slots;
    const std::string names[] = {"lpt1:", "PIPE:x", "a*b?", "r\xC3\xA9sum\xC3\xA9", "Low\x82"};
    int slot = 1;
    for (const std::string& name : names) {
        // A new set of slots for each name, so a slot number can come round again without being
        // occupied. The five names use slots 1, 2, 3, 1 and 2.
        FileSlots one;
        EXPECT_EQ(errorOf([&] { one.openSlot(slot, dir.file(name), Naming::AsPath); }), 0) << name;
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
        slot = slot % 3 + 1;
    }
    // This is the name "Low\x82" would have become had it been translated from code page 437.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Low\xC3\xA9")));
    // Taking a name as a path lifts the rules about its characters but not the other refusals: an
    // empty name, a missing directory and a name that is too long give the same errors as before.
    EXPECT_EQ(errorOf([&] { slots.openSlot(1, "", Naming::AsPath); }), 52);
    EXPECT_EQ(errorOf([&] { slots.openSlot(1, dir.file("no/such"), Naming::AsPath); }), 76);
    EXPECT_EQ(errorOf([&] { slots.openSlot(1, std::string(5000, 'n'), Naming::AsPath); }), 64);
}

TEST(AdoptedDescriptors, StreamIsReadInOrderAndWaitedOnWhenNonBlocking) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);
    // The pipe is empty at the first read, which the system refuses with EAGAIN; only then are
    // the bytes written, so the slot must wait for them rather than fail or give up.
    int refusals = 0;
    // Starts as the real calls and has only its read replaced; waiting for the descriptor stays
    // real.
    SystemCalls calls = realSystemCalls();
    calls.read = [&](int fd, void* buffer, std::size_t count) {
        const ssize_t got = read(fd, buffer, count);
        // Counts the refusals with EAGAIN and acts on the first one only. Because of the order of
        // the conditions the counter does not move on a successful read.
        if (got < 0 && errno == EAGAIN && refusals++ == 0) {
            EXPECT_EQ(write(pipeEnds[1], "late\f", 5), 5);
            // With the last writing end closed, the reader gets an end of file after the five
            // bytes; otherwise the loop below would wait forever.
            close(pipeEnds[1]);
            // The write and the close may have changed errno, and the slot has to see the refusal
            // that read reported.
            errno = EAGAIN;
        }
        return got;
    };
    CommandSlots slots(calls);
    slots.adoptDescriptor(1, pipeEnds[0], Reading::InOrder);
    std::string got;
    std::uint8_t block[16];
    for (std::size_t n; (n = slots.readBlock(1, block)) > 0;) got.append(block, block + n);
    // Proves that the empty pipe was really met and that the bytes were there at the next try.
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(got, "late\f");
    EXPECT_EQ(slots.position(1), 5);
}

TEST(AdoptedDescriptors, FileIsReadAtTheSlotsPosition) {
    TempDir dir;
    writeFile(dir.file("f"), "0123456789");
    const int fd = open(dir.file("f").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Moves the descriptor's own offset away from the start. The slot is then set to 4 and must
    // read "4"; a read that followed the descriptor's offset would give "7".
    ASSERT_EQ(lseek(fd, 7, SEEK_SET), 7);
    CommandSlots slots;
    slots.adoptDescriptor(1, fd, Reading::AtPositions);
    EXPECT_TRUE(slots.isRegularFile(1));
    EXPECT_EQ(slots.knownLength(1), 10);
    slots.setPosition(1, 4);
    EXPECT_EQ(slots.readByte(1), std::optional<std::uint8_t>('4'));
    // The slot is occupied, so it is refused with 55, just as an open on it would be.
    EXPECT_EQ(errorOf([&] { slots.adoptDescriptor(1, 0, Reading::InOrder); }), 55);
}

// A document is opened for reading only, never made and never written: the system sees no open
// for writing, a missing one stays missing, and a write on its slot is refused.
TEST(OpeningForReading, AsksForNoWritingAndMakesNothing) {
    TempDir dir;
    writeFile(dir.file("doc"), "pages");
    std::vector<int> accesses;
    SystemCalls calls = realSystemCalls();
    calls.open = [&](const char* path, int flags, mode_t mode) {
        // Keeps just the access mode and the creation flag, so that other flags, such as
        // close-on-exec, do not disturb the comparison.
        accesses.push_back(flags & (O_ACCMODE | O_CREAT));
        return ::open(path, flags, mode);
    };
    CommandSlots slots(calls);
    slots.openForReading(1, dir.file("doc"));
    // The braces make a vector with one element, O_RDONLY. The match therefore also shows that
    // there was a single open, with no earlier try for reading and writing.
    EXPECT_EQ(accesses, std::vector<int>{O_RDONLY});
    EXPECT_EQ(slots.access(1), SlotAccess::ReadOnly);
    EXPECT_EQ(slots.readByte(1), std::optional<std::uint8_t>('p'));
    EXPECT_NE(errorOf([&] { slots.writeByte(1, 'x'); }), 0);
    EXPECT_EQ(readFile(dir.file("doc")), "pages");
    // The error is that of the open step and not of the create step, which openSlot would have
    // gone on to for a missing file.
    EXPECT_EQ(errorOf([&] { slots.openForReading(2, dir.file("missing")); }),
              errorForErrno(FileStep::Open, ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(PositionLimit, CanBeSetPastTwoGigabytes) {
    // The second argument replaces the default position limit, here with 2 to the power of 40.
    FileSlots slots(realSystemCalls(), std::int64_t{1} << 40);
    slots.openSlot(1, "/dev/zero");
    slots.setPosition(1, FileSlots::kLastPosition - 3);
    std::uint8_t block[10];
    // Starts three bytes below the default limit and reads all ten, which ends seven past it;
    // under the default limit the same read stops after three.
    EXPECT_EQ(slots.readBlock(1, block), 10u);
    EXPECT_EQ(slots.position(1), FileSlots::kLastPosition + 7);
}

TEST(FileFailures, CarryTheSlotStepReasonErrorAndName) {
    TempDir dir;
    CommandSlots slots;
    const std::string missing = dir.file("no/such");
    FileFailure failure = failureOf([&] { slots.openSlot(1, missing); });
    EXPECT_EQ(failure.slot, 1);
    // An ordinary open looks for an existing file first and then tries to create it, so a missing
    // directory is reported by the second step.
    EXPECT_EQ(failure.step, FileStep::Create);
    EXPECT_EQ(failure.systemError, ENOENT);
    EXPECT_EQ(failure.error, 76);
    EXPECT_EQ(failure.name, missing);

    failure = failureOf([&] { slots.openSlot(3, "a*"); });
    EXPECT_EQ(failure.slot, 3);
    // The name is refused before the system is asked, so there is no errno to carry.
    EXPECT_EQ(failure.systemError, 0);
    EXPECT_EQ(failure.error, 64);
    EXPECT_EQ(failure.name, "a*");

    // Writes go to a position, which a FIFO does not have, so the system answers ESPIPE. Opening
    // it for reading and writing does not block on Linux, although nobody holds the other end.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    slots.openSlot(2, dir.file("fifo"));
    failure = failureOf([&] { slots.writeByte(2, 'x'); });
    EXPECT_EQ(failure.slot, 2);
    EXPECT_EQ(failure.step, FileStep::Write);
    EXPECT_EQ(failure.systemError, ESPIPE);
    EXPECT_EQ(failure.error, 63);
    EXPECT_EQ(failure.name, dir.file("fifo"));

    // An adopted descriptor is named as the caller calls it.
    slots.adoptDescriptor(1, open("/dev/null", O_WRONLY | O_CLOEXEC), Reading::InOrder,
                          "standard input");
    std::uint8_t byte = 0;
    // The descriptor may only write, so the system refuses the read with EBADF. The failure
    // carries the label given at adoption, as a descriptor has no file name of its own to report.
    failure = failureOf([&] { slots.readBlock(1, std::span(&byte, 1)); });
    EXPECT_EQ(failure.step, FileStep::Read);
    EXPECT_EQ(failure.systemError, EBADF);
    EXPECT_EQ(failure.name, "standard input");
}

// The report's statement location follows from the failure's step and slot alone.
TEST(FileFailures, AreReportedAtThePlaceOfTheirStepAndSlot) {
    struct Case {
        FileStep step;
        int slot;
        Place place;
    };
    // Slot 1 is the document, slot 2 the odd output and slot 3 the even one. Open and create share
    // a place for the same kind of slot, and a cut is reported at a place of its own.
    const Case cases[] = {
        {FileStep::Open, 1, Place::OpenDocument},   {FileStep::Create, 2, Place::OpenOdd},
        {FileStep::Open, 3, Place::OpenEven},       {FileStep::Read, 1, Place::SplitRead},
        {FileStep::Write, 2, Place::SplitWriteOdd}, {FileStep::Write, 3, Place::SplitWriteEven},
        {FileStep::Cut, 3, Place::SplitCut},        {FileStep::Close, 1, Place::CloseDocument},
        {FileStep::Close, 2, Place::CloseOdd},      {FileStep::Close, 3, Place::CloseEven},
    };
    for (const Case& c : cases) {
        // Sets a place that no case expects, so one left over from the previous case cannot make
        // this one pass.
        atPlace(Place::StartUp);
        try {
            raiseFailure({c.slot, c.step, EIO, 57, "f"});
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.way(), ProgramEnd::Way::Error);
            EXPECT_EQ(end.code(), 57);
            EXPECT_EQ(end.where().offset, static_cast<std::uint16_t>(c.place))
                << "step " << static_cast<int>(c.step) << ", slot " << c.slot;
            // The location in the exception and the current one must agree, as later reports may
            // use either.
            EXPECT_EQ(currentLocation(), end.where());
        }
    }
}

TEST(DescriptorsOfSlots, AreClosedOnExec) {
    TempDir dir;
    FileSlots slots;
    slots.openSlot(1, dir.file("f"));
    int found = 0;
    // The entries are links from descriptor numbers to what they have open, which finds the slot's
    // descriptor without asking the slots for it.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The overload with an error code does not throw when a link cannot be read; the result is
        // then an empty path, which is skipped like a descriptor of another file.
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) != dir.file("f")) continue;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        // On Linux a descriptor opened with O_APPEND writes at the end whatever position is given,
        // which would break writing at the slot's own position.
        EXPECT_EQ(fcntl(fd, F_GETFL) & (O_APPEND | O_NONBLOCK), 0);
        ++found;
    }
    // Without this count the test would pass even if the loop had found no descriptor to check.
    EXPECT_EQ(found, 1);
}

// A look at the first bytes gives them back: a pipe returns them again before what follows, in
// reads of any size, and a file is read again from where the look began.
TEST(AdoptedDescriptors, BytesPutBackAreReadAgainFirst) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    ASSERT_EQ(write(pipeEnds[1], "%PDF-1.7 and the rest", 21), 21);
    // Leaves the 21 bytes in the pipe and lets the reader reach an end after them.
    close(pipeEnds[1]);
    TempDir dir;
    writeFile(dir.file("f"), "%PDF-1.7 and the rest");
    const int file = open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    for (const auto& [fd, reading] :
         {std::pair{pipeEnds[0], Reading::InOrder}, std::pair{file, Reading::AtPositions}}) {
        CommandSlots slots;
        slots.adoptDescriptor(1, fd, reading);
        std::uint8_t first[8];
        ASSERT_EQ(slots.readBlock(1, first), 8u);
        // Gives back the eight bytes just read, "%PDF-1.7", and takes the position back from 8 to
        // 0.
        slots.putBack(1, first);
        EXPECT_EQ(slots.position(1), 0);
        std::string got;
        // Three does not divide eight, so the reads do not line up with the end of the bytes put
        // back, and the change to the rest of the stream falls inside a block. Nothing may be lost
        // or repeated there.
        std::uint8_t block[3];
        for (std::size_t n; (n = slots.readBlock(1, block)) > 0;) got.append(block, block + n);
        EXPECT_EQ(got, "%PDF-1.7 and the rest");
        EXPECT_EQ(slots.position(1), 21);
    }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// A slot that discards its writes opens no file and makes no call: it only counts, and gives way
// to an ordinary file once closed.
TEST(DiscardingSlot, CountsWritesWithoutTouchingTheSystem) {
    int calls = 0;
    SystemCalls counted = realSystemCalls();
    // Copied before the members are replaced, so the wrappers reach the real calls and not
    // themselves.
    const SystemCalls real = counted;
    counted.pwritev = [&calls, real](int fd, const iovec* pieces, int count, off_t offset) {
        ++calls;
        return real.pwritev(fd, pieces, count, offset);
    };
    counted.ftruncate = [&calls, real](int fd, off_t length) {
        ++calls;
        return real.ftruncate(fd, length);
    };
    CommandSlots slots(counted, 100);
    slots.discardWrites(3, "even.prn");
    EXPECT_TRUE(slots.isOpen(3));
    // There is no file behind the slot, so there is nothing to compare with another slot's file.
    EXPECT_FALSE(slots.identity(3).has_value());
    std::uint8_t bytes[60] = {};
    const iovec pieces[] = {{bytes, 40}, {bytes, 20}};
    // Asks for 50 of the 60 bytes, which ends inside the second piece: all 40 of the first and 10
    // of the second are counted.
    const RunOutcome some = slots.writeGathered(3, pieces, 50);
    EXPECT_EQ(some.written, 50u);
    EXPECT_FALSE(some.failure.has_value());
    EXPECT_EQ(slots.position(3), 50);
    EXPECT_FALSE(slots.truncateTo(3, 0).has_value());
    // A write at a given place, like the truncation before it, leaves the slot's position at 50;
    // the next result depends on that.
    EXPECT_FALSE(slots.writeAt(3, 0, std::span<const std::uint8_t>(bytes, 10)).has_value());
    // The position limit holds as for a file: 63 at the byte past it.
    const RunOutcome past = slots.writeGathered(3, pieces, 60);
    // The limit is 100 and the slot stands at 50, so 50 of the 60 bytes fit and the rest is
    // refused.
    EXPECT_EQ(past.written, 50u);
    ASSERT_TRUE(past.failure.has_value());
    EXPECT_EQ(past.failure->error, 63);
    slots.cutAtPosition(3);
    // Checked before the slot is closed and used for a real file, so it covers the discarding slot
    // alone.
    EXPECT_EQ(calls, 0);
    // A discarding slot counts as occupied and has to be closed before it can be used again.
    EXPECT_THROW(slots.discardWrites(3), ProgramEnd);
    slots.closeSlot(3);
    EXPECT_FALSE(slots.isOpen(3));
    testing::TempDir dir;
    slots.openSlot(3, dir.file("even"), Naming::AsPath);
    EXPECT_EQ(slots.position(3), 0);
}

// The null device, opened or adopted for writing, takes writes as a discarding slot does, without
// a call; it is still read as itself, and a descriptor that may only read it still fails writes.
TEST(DiscardingSlot, NullDeviceIsNotWrittenButStillReadAndRefusedAsItself) {
    int writes = 0;
    SystemCalls counted = realSystemCalls();
    // The captured copy is made before the assignment takes place, so it holds the real call.
    counted.pwritev = [&writes, real = counted.pwritev](int fd, const iovec* pieces, int count,
                                                        off_t offset) {
        ++writes;
        return real(fd, pieces, count, offset);
    };
    CommandSlots slots(counted);
    slots.openSlot(2, "/dev/null", Naming::AsPath);
    slots.adoptDescriptor(3, ::open("/dev/null", O_WRONLY | O_CLOEXEC), Reading::AtPositions,
                          "null");
    slots.adoptDescriptor(1, ::open("/dev/null", O_RDONLY | O_CLOEXEC), Reading::AtPositions,
                          "null");
    std::uint8_t bytes[10] = {};
    const iovec piece{bytes, sizeof bytes};
    for (int slot : {2, 3}) {
        // Slot 2 was opened by name and slot 3 adopted as a descriptor; both are recognised as the
        // null device and still advance by the ten bytes they were given.
        EXPECT_TRUE(slots.discardsWrites(slot));
        const RunOutcome outcome = slots.writeGathered(slot, std::span(&piece, 1), sizeof bytes);
        EXPECT_EQ(outcome.written, sizeof bytes);
        EXPECT_FALSE(outcome.failure.has_value());
        EXPECT_EQ(slots.position(slot), 10);
    }
    EXPECT_EQ(writes, 0);
    slots.setPosition(2, 0);
    std::uint8_t block[4];
    // A read from the null device meets the end at once, so no bytes come back.
    EXPECT_EQ(slots.readBlock(2, block), 0u);
    // The descriptor in slot 1 cannot write. Its write is therefore passed on to the system, which
    // refuses it, and the counter goes from 0 to 1; discarding it would have hidden the failure.
    EXPECT_FALSE(slots.discardsWrites(1));
    const RunOutcome refused = slots.writeGathered(1, std::span(&piece, 1), sizeof bytes);
    ASSERT_TRUE(refused.failure.has_value());
    EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace morvane

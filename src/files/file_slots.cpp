/*
 * Keeps the split's files in numbered slots, each with its own position, at which the block reads
 * and writes take place. openSlotAt prepares a Slot aside and stores it once the file is open and
 * examined. Reading goes through readBlock, which hands out bytes given back first, then reads,
 * and for some streams gathers more for a short while. Writing goes through writeGathered, which
 * returns a failure together with the count written instead of throwing, so that the caller can
 * still mend the files with readAt, writeAt and truncateTo before failWrite raises it.
 */
#include "files/file_slots.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "errors/error_numbers.hpp"
#include "errors/program_end.hpp"
#include "errors/termination.hpp"
#include "files/device_names.hpp"
#include "files/file_system.hpp"
#include "screen/code_page_437.hpp"

namespace morvane {

namespace {

// A pipe gives at most what its buffer holds, often a fraction of a block. Its bytes are gathered
// into full blocks while they keep coming; what came is split once the stream has been waited on
// this long, so that pages fed slowly still reach their files.
constexpr std::chrono::milliseconds kStreamPause{50};

// Pieces handed to one pwritev; the system takes at most IOV_MAX (1024).
constexpr std::size_t kBatchPieces = 1024;

// O_NONBLOCK keeps the open from waiting on a lease holder or a device; it is taken off again
// once the file is open. O_NOCTTY: a terminal named as a file must not become ours.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The length 3 is given because the set itself holds a NUL, at which a plain literal would end.
bool nameHasForbiddenBytes(std::string_view name) noexcept {
    return name.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos;
}

// Measures the whole path and each part between slashes, in bytes. PATH_MAX counts the closing
// NUL, hence >= there and > for NAME_MAX. For "a/bb" the parts measured are 0 to 1 and 2 to 4;
// then start is 5, past the size, and the loop ends.
bool nameTooLong(const std::string& path) noexcept {
    if (path.size() >= PATH_MAX) return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash - start > NAME_MAX) return true;
        start = slash + 1;
    }
    return false;
}

// Linux's null device, however it is named: every write to it succeeds and keeps nothing. Writes
// through a descriptor opened only for reading still fail, so only writable ones count.
bool isNullDevice(const struct stat& info) noexcept {
    return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 && minor(info.st_rdev) == 3;
}

}  // namespace

// A null device opened just for reading counts as Other, so that a write on it still reaches the
// system and is refused there.
FileSlots::Kind FileSlots::kindOf(const struct stat& info, bool writable) noexcept {
    if (S_ISREG(info.st_mode)) return Kind::Regular;
    return isNullDevice(info) && writable ? Kind::NullDevice : Kind::Other;
}

FileSlots::FileSlots() : FileSlots(realSystemCalls()) {}

// lastPosition is the highest position a slot may reach by reading or writing; transfers are
// shortened to it, and going past it is kBadRecordNumber.
FileSlots::FileSlots(SystemCalls calls, std::int64_t lastPosition)
    : calls_(std::move(calls)), lastPosition_(lastPosition) {}

// The result of close is dropped here, as a destructor must not throw. A caller that wants to hear
// of a failed close has to call closeSlot first.
FileSlots::~FileSlots() {
    for (Slot& slot : slots_)
        if (slot.fd >= 0) calls_.close(slot.fd);
}

// The name is taken from the slot, so a failure has to be made before the slot is reset.
FileFailure FileSlots::failure(int slot, FileStep step, std::uint16_t error,
                               int systemError) const {
    return {slot, step, systemError, error, slots_[index(slot)].name};
}

void FileSlots::fail(int slot, FileStep step, std::uint16_t error, int systemError) {
    raiseFailure(failure(slot, step, error, systemError));
}

// Slots count from 1 and the array from 0: slot 1 is element 0. A number out of range raises an
// error that carries no slot or file name.
std::size_t FileSlots::index(int slot) {
    if (slot < 1 || slot > kSlots) raiseError(error::kBadFileNameOrNumber);
    return static_cast<std::size_t>(slot - 1);
}

// A number out of range is answered with false rather than raised, so closeSlot does nothing for
// it. A discarding slot has no descriptor and is known by its kind.
bool FileSlots::isOpen(int slot) const {
    if (slot < 1 || slot > kSlots) return false;
    const Slot& opened = slots_[static_cast<std::size_t>(slot - 1)];
    return opened.fd >= 0 || opened.kind == Kind::Discarding;
}

void FileSlots::openSlot(int slotNumber, std::string_view name, Naming naming) {
    openSlotAt(slotNumber, name, naming, false);
}

void FileSlots::openSlotAt(int slotNumber, std::string_view name, Naming naming, bool readingOnly) {
    Slot& slot = slots_[index(slotNumber)];
    // The failure is built from the name passed in, because the slot has not been given its name
    // yet.
    const auto refuse = [&](FileStep step, std::uint16_t error, int systemError = 0) {
        raiseFailure({slotNumber, step, systemError, error, std::string(name)});
    };
    if (slot.fd >= 0) refuse(FileStep::Open, error::kFileAlreadyOpen);
    if (name.empty()) refuse(FileStep::Open, error::kBadFileNameOrNumber);
    // The device check comes before the forbidden bytes and the length, so a device name ends in
    // the device's own error. A path that is not typed is spared both checks and is refused just
    // for a NUL, which would cut it short in the system call.
    if (naming == Naming::AsTyped) {
        if (auto device = deviceNameOf(name))
            refuse(FileStep::Open, deviceOpenError(*device, name, calls_));
        if (nameHasForbiddenBytes(name)) refuse(FileStep::Open, error::kBadFileName);
    } else if (name.find('\0') != std::string_view::npos) {
        refuse(FileStep::Open, error::kBadFileName);
    }
    const std::string path =
        naming == Naming::AsTyped ? cp437::textToUtf8(name) : std::string(name);
    // The length is checked after the conversion because that is what the system sees: one code
    // page 437 byte can become three bytes of UTF-8.
    if (nameTooLong(path)) refuse(FileStep::Open, error::kBadFileName);

    Slot opened;
    if (readingOnly) opened.access = SlotAccess::ReadOnly;
    int fd = openRetrying(calls_, path, (readingOnly ? O_RDONLY : O_RDWR) | kOpenFlags, 0);
    // ENOENT may mean a missing file or a missing directory. The creating open tells them apart:
    // if it meets ENOENT as well, a directory part is missing and the error becomes kPathNotFound.
    // A document opened just for reading is not created.
    if (fd < 0 && errno == ENOENT && !readingOnly) {
        // A path is made only where nothing stands: never through a symbolic link that leads
        // nowhere, which another user may have put in a shared directory to have the file made
        // where the link points.
        const int exclusive = naming == Naming::AsPath ? O_EXCL : 0;
        fd = openRetrying(calls_, path, O_RDWR | O_CREAT | exclusive | kOpenFlags, 0666);
        if (fd < 0) refuse(FileStep::Create, errorForErrno(FileStep::Create, errno), errno);
        opened.created = true;
    }
    // Less access is tried in the order writing, then reading, and each refusal is kept for
    // transferFailure. A file with read permission alone refuses the first two opens with EACCES
    // and opens with the third: access is ReadOnly and writeRefusal is EACCES. The errno has to be
    // stored before the next open replaces it.
    if (fd < 0 && !readingOnly && refusalAllowsLessAccess(errno)) {
        opened.writeRefusal = 0;
        opened.readRefusal = errno;
        opened.access = SlotAccess::WriteOnly;
        fd = openRetrying(calls_, path, O_WRONLY | kOpenFlags, 0);
        if (fd < 0 && refusalAllowsLessAccess(errno)) {
            opened.writeRefusal = errno;
            opened.access = SlotAccess::ReadOnly;
            fd = openRetrying(calls_, path, O_RDONLY | kOpenFlags, 0);
        }
    }
    if (fd < 0) refuse(FileStep::Open, errorForErrno(FileStep::Open, errno), errno);

    struct stat info {};
    // A directory refuses writing but can be opened for reading, so it can get this far and is
    // turned away here. info starts zeroed, so after a failed fstat S_ISDIR is false and why takes
    // the errno; it is taken before close can change it.
    if (calls_.fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int why = S_ISDIR(info.st_mode) ? EISDIR : errno;
        calls_.close(fd);
        refuse(FileStep::Open, errorForErrno(FileStep::Open, why), why);
    }
    makeBlocking(fd);

    opened.fd = fd;
    opened.kind = kindOf(info, opened.access != SlotAccess::ReadOnly);
    opened.device = info.st_dev;
    opened.inode = info.st_ino;
    opened.knownLength = opened.kind == Kind::Regular ? static_cast<std::int64_t>(info.st_size) : 0;
    opened.name = name;
    slot = std::move(opened);
}

FileFailure FileSlots::transferFailure(int slotNumber, FileStep step, int errnoValue) const {
    const Slot& slot = slots_[index(slotNumber)];
    // A write on a slot that could only be opened for reading fails for the reason the writing
    // access was refused: a read-only file system is 70, a file without write permission 75.
    std::uint16_t error = errorForErrno(step, errnoValue);
    // EBADF on an open slot says that the descriptor lacks the access, not why. The error number
    // comes from the refusal met at opening, while the failure still carries EBADF as its system
    // error.
    if (errnoValue == EBADF) {
        if (step == FileStep::Write && slot.writeRefusal != 0)
            error = errorForErrno(FileStep::Open, slot.writeRefusal);
        if (step == FileStep::Read && slot.readRefusal != 0)
            error = errorForErrno(FileStep::Open, slot.readRefusal);
    }
    return failure(slotNumber, step, error, errnoValue);
}

// Returns how many bytes were put into the buffer, which may be fewer than it holds; 0 for a
// buffer that is not empty means the end of the data.
std::size_t FileSlots::readBlock(int slotNumber, std::span<std::uint8_t> into) {
    Slot& slot = slots_[index(slotNumber)];
    if (slot.fd < 0) fail(slotNumber, FileStep::Read, error::kBadFileNameOrNumber);
    if (into.empty()) return 0;
    std::size_t got = 0;
    // With 10 bytes given back and room for 4, 4 are returned and 6 stay for the next call. With
    // room for 4096 on a stream that fills blocks, the 10 are taken and up to 4086 more are
    // gathered behind them.
    if (!slot.givenBack.empty()) {
        got = std::min(into.size(), slot.givenBack.size());
        std::memcpy(into.data(), slot.givenBack.data(), got);
        slot.givenBack.erase(0, got);
        slot.position += static_cast<std::int64_t>(got);
        // If a failure is waiting, the bytes given back are returned without touching the stream
        // again; the failure is raised by the call that finds none left.
        if (!slot.fillsBlocks() || got == into.size() || slot.failedAfterBlock) return got;
    } else if (slot.failedAfterBlock) {
        // The failure is moved out and cleared before it is raised, so it is reported once.
        FileFailure failed = std::move(*slot.failedAfterBlock);
        slot.failedAfterBlock.reset();
        raiseFailure(std::move(failed));
    }
    // fillFromStream just notes that a signal broke in. The look for a terminating one is made
    // here, before the stream is read again; if there is none, reading goes on.
    if (slot.fillInterrupted) {
        slot.fillInterrupted = false;
        checkTermination();
    }
    // readSome may wait without limit, so it is called just when there is nothing to return yet.
    // With bytes already at hand, the short wait of fillFromStream is enough.
    if (got == 0) {
        got = readSome(slotNumber, into);
        if (got == 0 || !slot.fillsBlocks()) return got;
    }
    return got + fillFromStream(slotNumber, into.subspan(got));
}

// False whenever readBlock has something to act on at once: bytes given back, a stored failure or
// a noted interruption. The poll does not wait, and 0 means that nothing is there; a closed pipe
// counts as ready, since its end can be read without waiting.
bool FileSlots::readWouldWait(int slotNumber) const {
    const Slot& slot = slots_[index(slotNumber)];
    if (slot.fd < 0 || !slot.inOrder() || !slot.givenBack.empty() || slot.failedAfterBlock ||
        slot.fillInterrupted)
        return false;
    pollfd readable{slot.fd, POLLIN, 0};
    return ::poll(&readable, 1, 0) == 0;
}

std::size_t FileSlots::readSome(int slotNumber, std::span<std::uint8_t> into) {
    Slot& slot = slots_[index(slotNumber)];
    // With lastPosition_ 100 and position 98, a buffer of 10 asks for 2 bytes; at position 100
    // room is 0 and 1 byte is asked for. That byte fits because readBlock does not pass on an
    // empty buffer.
    const std::int64_t room = lastPosition_ - slot.position;
    // At the last position one byte is still looked for: only a byte that came would move the
    // position past the limit, the end of the file does not.
    const std::size_t wanted = room > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(
                                              room, static_cast<std::int64_t>(into.size())))
                                        : 1;
    for (;;) {
        // pread reads at the slot's position and leaves the descriptor's own offset alone. A
        // stream has no place to name, so it is read in order and its position merely counts.
        const ssize_t got = slot.inOrder() ? calls_.read(slot.fd, into.data(), wanted)
                                           : calls_.pread(slot.fd, into.data(), wanted,
                                                          static_cast<off_t>(slot.position));
        if (got < 0) {
            if (errno == EINTR) {
                checkTermination();
                continue;
            }
            // A stream handed over non-blocking is waited on, not taken as refused.
            if (slot.inOrder() && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The wait has no time limit. A signal ends it with EINTR, and if checkTermination
                // does not throw, the read is tried again.
                pollfd readable{slot.fd, POLLIN, 0};
                if (::poll(&readable, 1, -1) < 0) {
                    if (errno != EINTR)
                        raiseFailure(transferFailure(slotNumber, FileStep::Read, errno));
                    checkTermination();
                }
                continue;
            }
            raiseFailure(transferFailure(slotNumber, FileStep::Read, errno));
        }
        if (got > 0 && room <= 0) fail(slotNumber, FileStep::Read, error::kBadRecordNumber);
        slot.position += got;
        return static_cast<std::size_t>(got);
    }
}

// Every byte that came is returned: a failure waits for the next call, so that the bytes before it
// are split and written first, and a signal ends the split at the next check, after this block.
std::size_t FileSlots::fillFromStream(int slotNumber, std::span<std::uint8_t> rest) {
    Slot& slot = slots_[index(slotNumber)];
    // If the first read already reached the last position, rest becomes empty and nothing is read
    // here; the next readSome then looks for a byte beyond the limit.
    const std::int64_t room = std::max<std::int64_t>(0, lastPosition_ - slot.position);
    if (room < static_cast<std::int64_t>(rest.size()))
        rest = rest.first(static_cast<std::size_t>(room));
    // One deadline serves the whole fill, so a stream that trickles cannot stretch the waiting
    // with each piece. Once it has passed, poll is called with 0 and bytes that are already there
    // are still taken.
    const auto deadline = std::chrono::steady_clock::now() + kStreamPause;
    std::size_t got = 0;
    while (got < rest.size()) {
        // Rounded up, so that 0.3 ms left waits 1 ms; rounded down it would be 0 and the fill
        // would stop before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{slot.fd, POLLIN, 0};
        const int ready =
            ::poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready == 0) break;
        if (ready < 0) {
            slot.fillInterrupted = errno == EINTR;
            break;
        }
        const ssize_t now = calls_.read(slot.fd, rest.data() + got, rest.size() - got);
        // The end is not reported here, as there are bytes before it to return; the next readBlock
        // reads again and gets the 0 itself.
        if (now == 0) break;
        if (now < 0) {
            // poll can report a stream ready and the read still find nothing. That is tried again
            // while time is left; afterwards it simply ends the block and is not a failure.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && left.count() > 0) continue;
            if (errno == EINTR)
                slot.fillInterrupted = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                slot.failedAfterBlock = transferFailure(slotNumber, FileStep::Read, errno);
            break;
        }
        got += static_cast<std::size_t>(now);
        slot.position += now;
    }
    return got;
}

RunOutcome FileSlots::writeRun(int slot, std::span<const std::uint8_t> bytes) {
    // iovec has no const form, hence the cast; pwritev does not change the bytes it is given.
    const iovec piece{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    return writeGathered(slot, std::span(&piece, 1), bytes.size());
}

// Writes the first limit bytes of the pieces, taken as one run, at the slot's position. The pieces
// must hold at least that many, or the loop would be left with an empty batch. outcome.written and
// the position count what went out even when outcome.failure is set, so the caller knows how much
// there is to take back.
RunOutcome FileSlots::writeGathered(int slotNumber, std::span<const iovec> pieces,
                                    std::size_t limit) {
    Slot& slot = slots_[index(slotNumber)];
    RunOutcome outcome;
    if (slot.fd < 0 && slot.kind != Kind::Discarding) {
        outcome.failure = failure(slotNumber, FileStep::Write, error::kBadFileNameOrNumber);
        return outcome;
    }
    // With lastPosition_ 100, position 95 and limit 10, room and allowed are 5: five bytes are
    // written and the failure at the end says that the rest had no place. The max keeps a position
    // already past the limit from giving a negative room.
    const std::int64_t room = std::max<std::int64_t>(0, lastPosition_ - slot.position);
    const std::size_t allowed =
        static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(limit)));
    // No system call is made, but the bytes count as written and the position limit holds as for a
    // real file.
    if (slot.keepsNothing()) {
        std::size_t offered = 0;
        for (const iovec& piece : pieces) offered += piece.iov_len;
        outcome.written = std::min(allowed, offered);
        slot.position += static_cast<std::int64_t>(outcome.written);
        if (allowed < limit && offered > allowed)
            outcome.failure = failure(slotNumber, FileStep::Write, error::kBadRecordNumber);
        return outcome;
    }
    // Where the bytes not yet written begin: a piece, and how far into it.
    std::size_t piece = 0;
    std::size_t into = 0;
    std::array<iovec, kBatchPieces> batch;
    while (outcome.written < allowed) {
        int count = 0;
        std::size_t batchBytes = 0;
        // Cuts the last piece to what is allowed: pieces of 4, 6 and 5 bytes with 12 allowed give
        // lengths 4, 6 and 2. The batch is built anew in each round, from where the last write
        // stopped.
        for (std::size_t i = piece; i < pieces.size() && count < static_cast<int>(batch.size()) &&
                                    outcome.written + batchBytes < allowed;
             ++i) {
            const std::size_t skip = i == piece ? into : 0;
            const std::size_t length =
                std::min(pieces[i].iov_len - skip, allowed - outcome.written - batchBytes);
            // An empty piece takes no place in the batch.
            if (length == 0) continue;
            batch[static_cast<std::size_t>(count++)] = {
                static_cast<std::uint8_t*>(pieces[i].iov_base) + skip, length};
            batchBytes += length;
        }
        const ssize_t put =
            calls_.pwritev(slot.fd, batch.data(), count, static_cast<off_t>(slot.position));
        // EINTR means that nothing was written, so the same batch is built and tried again. No
        // look for a termination is taken here, which keeps a signal from ending the program in
        // the middle of a run.
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            outcome.failure = transferFailure(slotNumber, FileStep::Write, errno);
            return outcome;
        }
        // Without this a write that takes nothing would be repeated forever.
        if (put == 0) {
            outcome.failure = failure(slotNumber, FileStep::Write, error::kDiskFull);
            return outcome;
        }
        outcome.written += static_cast<std::size_t>(put);
        slot.position += put;
        // Writing over the start of a longer file does not shorten it: position 20 in a file of
        // 100 leaves knownLength at 100.
        if (slot.kind == Kind::Regular)
            slot.knownLength = std::max(slot.knownLength, slot.position);
        // Steps over what was taken. With pieces of 4, 6 and 5 and 7 bytes written, the first
        // piece uses 4 and the other 3 leave piece at 1 and into at 3, so the next batch starts
        // with the last 3 bytes of the second piece.
        for (std::size_t moved = static_cast<std::size_t>(put);
             moved > 0 && piece < pieces.size();) {
            const std::size_t left = pieces[piece].iov_len - into;
            if (moved < left) {
                into += moved;
                moved = 0;
            } else {
                moved -= left;
                ++piece;
                into = 0;
            }
        }
    }
    if (allowed < limit)
        outcome.failure = failure(slotNumber, FileStep::Write, error::kBadRecordNumber);
    return outcome;
}

// After a full disk the slot is freed before the failure is raised; other failures leave it open.
// The failure holds its own copy of the name, so resetting the slot does not lose it.
void FileSlots::failWrite(const FileFailure& failed) {
    if (failed.error == error::kDiskFull && isOpen(failed.slot)) {
        Slot& slot = slots_[index(failed.slot)];
        const int fd = slot.fd;
        // The slot is reset before the close, so the destructor cannot close the same descriptor a
        // second time.
        slot = Slot{};
        calls_.close(fd);  // the full disk is what gets reported
    }
    raiseFailure(failed);
}

// Asks for a block of one byte, so nothing beyond it is taken from a stream; no value means the
// end.
std::optional<std::uint8_t> FileSlots::readByte(int slot) {
    std::uint8_t byte = 0;
    if (readBlock(slot, std::span(&byte, 1)) == 0) return std::nullopt;
    return byte;
}

void FileSlots::writeByte(int slot, std::uint8_t byte) {
    const RunOutcome outcome = writeRun(slot, std::span<const std::uint8_t>(&byte, 1));
    if (outcome.failure) failWrite(*outcome.failure);
}

void FileSlots::closeSlot(int slotNumber) {
    if (!isOpen(slotNumber)) return;
    Slot& slot = slots_[index(slotNumber)];
    // The descriptor and the name are saved before the reset: the one is still to be closed, the
    // other is needed if that fails. The slot is free afterwards even when the failure is raised.
    const int fd = slot.fd;
    const std::string name = std::move(slot.name);
    const bool discarded = slot.kind == Kind::Discarding;
    slot = Slot{};
    if (discarded) return;
    // Linux frees the descriptor even when close reports EINTR; trying again could close another.
    if (calls_.close(fd) != 0 && errno != EINTR)
        raiseFailure(systemFailure(slotNumber, FileStep::Close, errno, name));
}

// Drops what an older, longer file still holds behind the position: 60 bytes written over a file
// of 100 leave 60. Slots without a regular file to write to are passed over silently.
void FileSlots::cutAtPosition(int slotNumber) {
    Slot& slot = slots_[index(slotNumber)];
    if (slot.fd < 0 || slot.kind != Kind::Regular || slot.access == SlotAccess::ReadOnly) return;
    for (;;) {
        if (calls_.ftruncate(slot.fd, static_cast<off_t>(slot.position)) == 0) break;
        if (errno == EINTR) continue;
        raiseFailure(transferFailure(slotNumber, FileStep::Cut, errno));
    }
    slot.knownLength = slot.position;
}

// An inode number is unique just within its file system, so the device goes with it. Both were
// noted at opening, so two names that lead to one file give the same identity.
std::optional<FileIdentity> FileSlots::identity(int slotNumber) const {
    if (!isOpen(slotNumber)) return std::nullopt;
    const Slot& slot = slots_[index(slotNumber)];
    if (slot.keepsNothing()) return std::nullopt;
    return FileIdentity{slot.device, slot.inode};
}

// The check of a matters: two slots without an identity would otherwise compare equal as two empty
// values.
bool FileSlots::sameFile(int slotA, int slotB) const {
    const auto a = identity(slotA);
    return a && a == identity(slotB);
}

// Fills the whole buffer or returns a failure, and leaves the slot's position alone. For 10 bytes
// at offset 95 of a file of 100, the first read gives 5, the next 0, and the result is
// kInputPastEnd. The slot must be open on a file that can be read by position. EINTR is retried
// without checkTermination, so a signal does not cut the transfer short.
std::optional<FileFailure> FileSlots::readAt(int slotNumber, std::int64_t offset,
                                             std::span<std::uint8_t> into) {
    const Slot& slot = slots_[index(slotNumber)];
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            calls_.pread(slot.fd, into.data() + done, into.size() - done,
                         static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return transferFailure(slotNumber, FileStep::Read, errno);
        if (got == 0) return failure(slotNumber, FileStep::Read, error::kInputPastEnd);
        done += static_cast<std::size_t>(got);
    }
    return std::nullopt;
}

// The writing counterpart of readAt: neither the position nor knownLength is changed, so it suits
// putting bytes back inside the file's present length.
std::optional<FileFailure> FileSlots::writeAt(int slotNumber, std::int64_t offset,
                                              std::span<const std::uint8_t> bytes) {
    const Slot& slot = slots_[index(slotNumber)];
    if (slot.keepsNothing()) return std::nullopt;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const iovec piece{const_cast<std::uint8_t*>(bytes.data()) + done, bytes.size() - done};
        const ssize_t put = calls_.pwritev(
            slot.fd, &piece, 1, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return transferFailure(slotNumber, FileStep::Write, errno);
        if (put == 0) return failure(slotNumber, FileStep::Write, error::kDiskFull);
        done += static_cast<std::size_t>(put);
    }
    return std::nullopt;
}

// Unlike cutAtPosition, this takes the length from the caller and returns a failure instead of
// raising it. The position stays where it was, so after a cut below it the next writeRun would
// start past the new end.
std::optional<FileFailure> FileSlots::truncateTo(int slotNumber, std::int64_t length) {
    Slot& slot = slots_[index(slotNumber)];
    if (slot.keepsNothing()) return std::nullopt;
    for (;;) {
        if (calls_.ftruncate(slot.fd, static_cast<off_t>(length)) == 0) {
            slot.knownLength = length;
            return std::nullopt;
        }
        if (errno != EINTR) return transferFailure(slotNumber, FileStep::Cut, errno);
    }
}

}  // namespace morvane

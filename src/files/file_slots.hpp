#pragma once
// The three numbered file slots: 1 the document, 2 the odd-page file, 3 the even-page file.
// Each keeps its own 32-bit position even when two slots hold the same file.

#include <sys/types.h>
#include <sys/uio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/file_errors.hpp"
#include "files/file_failure.hpp"
#include "files/system_calls.hpp"

namespace morvane {

enum class SlotAccess : std::uint8_t { ReadWrite, WriteOnly, ReadOnly };

// How a name is taken. AsTyped: as the program's prompts take it (device names, "*" and "?"
// refused, code page 437 bytes made into the system's UTF-8). AsPath: a path exactly as the
// system takes it, as a shell hands it over; a missing file is made only where nothing stands.
enum class Naming : std::uint8_t { AsTyped, AsPath };

// How an adopted descriptor is read: at the slot's position, or in order as it comes (a pipe, a
// terminal, standard input at wherever its offset stands).
enum class Reading : std::uint8_t { AtPositions, InOrder };

// How far a run of bytes got: all of it, or `written` bytes and then the failure that the next
// byte meets. The slot's position has moved by `written`.
struct RunOutcome {
    std::size_t written = 0;
    std::optional<FileFailure> failure;  // empty: every byte went
};

// What tells two open files apart, hard links and symbolic links seen through: the device and
// the inode that the system gave when the file was opened.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class FileSlots {
public:
    static constexpr int kSlots = 3;
    static constexpr std::int64_t kLastPosition = 2'147'483'647;

    FileSlots();
    // lastPosition: the furthest a slot's position may move before 63 "Bad record number".
    explicit FileSlots(SystemCalls calls, std::int64_t lastPosition = kLastPosition);
    ~FileSlots();  // closes what is still open, never throws
    FileSlots(const FileSlots&) = delete;
    FileSlots& operator=(const FileSlots&) = delete;

    void openSlot(int slot, std::string_view name, Naming naming = Naming::AsTyped);
    // Also true of the null device, opened or adopted: what is written there is gone too, so it
    // is not written at all.
    bool discardsWrites(int slot) const { return slots_[index(slot)].keepsNothing(); }
    std::optional<std::uint8_t> readByte(int slot);
    void writeByte(int slot, std::uint8_t byte);
    // Does nothing for a slot that is not open. A failing close frees the slot first, then raises.
    void closeSlot(int slot);
    bool isOpen(int slot) const;

    // What the split moves in bulk. readBlock reads up to into.size() bytes at the slot's position
    // and returns how many came (0 at the end of the file); it raises what readByte would raise
    // for the first byte that cannot be read. An in-order pipe or socket is read until the block
    // is full, the stream ends or pauses; a failure met after some bytes of the block came is
    // raised at the next call, once those bytes are returned. writeRun hands every byte to the file
    // system, and raises nothing: it says how far it got and what stopped it.
    std::size_t readBlock(int slot, std::span<std::uint8_t> into);
    RunOutcome writeRun(int slot, std::span<const std::uint8_t> bytes);
    // The same for the first `limit` bytes of pieces that lie apart in memory, in their order.
    RunOutcome writeGathered(int slot, std::span<const iovec> pieces, std::size_t limit);
    // Raises a failure that a write met; for a full disk the slot is closed first.
    [[noreturn]] void failWrite(const FileFailure& failure);
    // Raises `error` for `step` on the slot, naming its file: for what the callers find wrong
    // themselves (a document shorter than it was).
    [[noreturn]] void fail(int slot, FileStep step, std::uint16_t error, int systemError = 0);
    // Cuts the slot's file at its position when it is a regular file opened with write access.
    void cutAtPosition(int slot);

    SlotAccess access(int slot) const { return slots_[index(slot)].access; }
    std::int64_t position(int slot) const { return slots_[index(slot)].position; }
    bool isRegularFile(int slot) const { return slots_[index(slot)].kind == Kind::Regular; }
    // Whether the slot is read as its bytes come (a pipe, a terminal), not at its position.
    bool readsInOrder(int slot) const { return slots_[index(slot)].inOrder(); }
    // Whether the next readBlock on an in-order slot would have to wait for bytes to come.
    bool readWouldWait(int slot) const;
    // The file's length as far as this program knows it: at the opening, grown by its writes.
    std::int64_t knownLength(int slot) const { return slots_[index(slot)].knownLength; }
    bool sameFile(int slotA, int slotB) const;
    // Whether two threads may use the slots at once, each its own slot or reading the same one
    // at given places.
    bool callableFromTwoThreads() const { return calls_.usableFromTwoThreads; }

    // For taking back bytes that went out ahead of a failure: these leave the position alone, and
    // return what they met, nothing when all went well. A read that ends before `into` is full
    // has met 62 "Input past end of file".
    std::optional<FileFailure> readAt(int slot, std::int64_t offset, std::span<std::uint8_t> into);
    std::optional<FileFailure> writeAt(int slot, std::int64_t offset,
                                       std::span<const std::uint8_t> bytes);
    std::optional<FileFailure> truncateTo(int slot, std::int64_t length);
    void setPosition(int slot, std::int64_t position) { slots_[index(slot)].position = position; }

protected:
    // openSlot, or with readingOnly the file opened only for reading: never made, never written.
    void openSlotAt(int slot, std::string_view name, Naming naming, bool readingOnly);
    // The open file's identity; nothing for a slot that is not open.
    std::optional<FileIdentity> identity(int slot) const;

    // What the slot's writes reach: the last two keep nothing, so they are not written at all.
    enum class Kind : std::uint8_t { Other, Regular, NullDevice, Discarding };
    // How it is read: at its position, or in order as the bytes come, gathered into full blocks
    // for a pipe or a socket.
    enum class Order : std::uint8_t { AtPositions, AsItComes, FillingBlocks };

    struct Slot {
        int fd = -1;
        SlotAccess access = SlotAccess::ReadWrite;
        std::int64_t position = 0;
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t knownLength = 0;
        // Why the fuller access was refused, so that the first write (or read) that needs it
        // fails for the same reason.
        int writeRefusal = 0;
        int readRefusal = 0;
        Kind kind = Kind::Other;
        Order order = Order::AtPositions;
        bool fillInterrupted = false;                 // a signal cut the last block short
        std::optional<FileFailure> failedAfterBlock;  // what a read met after the block's bytes
        bool created = false;                         // opening the slot made its file
        bool keepsNothing() const { return kind >= Kind::NullDevice; }
        bool inOrder() const { return order != Order::AtPositions; }
        bool fillsBlocks() const { return order == Order::FillingBlocks; }
        std::string name;
        std::string givenBack;  // an in-order slot's bytes that putBack returned to it
    };

    static std::size_t index(int slot);
    static Kind kindOf(const struct stat& info, bool writable) noexcept;

    SystemCalls calls_;
    std::array<Slot, kSlots> slots_{};

private:
    FileFailure failure(int slot, FileStep step, std::uint16_t error, int systemError = 0) const;
    // One read of at most `into.size()` bytes, waiting for a stream's first byte.
    std::size_t readSome(int slot, std::span<std::uint8_t> into);
    // More of a stream after a block's first bytes; see readBlock.
    std::size_t fillFromStream(int slot, std::span<std::uint8_t> rest);
    // The failure of a read, write or cut that met errnoValue.
    FileFailure transferFailure(int slot, FileStep step, int errnoValue) const;

    std::int64_t lastPosition_;
};

}  // namespace morvane

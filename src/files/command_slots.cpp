/*
 * Fills slots without opening a path, either with a descriptor that is already open or with an
 * output that is thrown away, and lets bytes just read be read again. Both ways of filling build a
 * fresh Slot aside and move it in as the last step, so a raised failure leaves the old slot as it
 * was. putBack belongs right after the readBlock whose bytes it returns, before another read moves
 * the position.
 */
#include "files/command_slots.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "errors/error_numbers.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"

namespace morvane {

void CommandSlots::discardWrites(int slotNumber, std::string_view name) {
    Slot& slot = slots_[index(slotNumber)];
    if (isOpen(slotNumber))
        raiseFailure({slotNumber, FileStep::Open, 0, error::kFileAlreadyOpen, std::string(name)});
    Slot discarding;
    discarding.kind = Kind::Discarding;
    discarding.access = SlotAccess::WriteOnly;
    discarding.name = name;
    slot = std::move(discarding);
}

void CommandSlots::adoptDescriptor(int slotNumber, int fd, Reading reading, std::string_view name) {
    Slot& slot = slots_[index(slotNumber)];
    if (slot.fd >= 0)
        raiseFailure({slotNumber, FileStep::Open, 0, error::kFileAlreadyOpen, std::string(name)});
    struct stat info {};
    if (calls_.fstat(fd, &info) != 0) {
        const int why = errno;
        // The slot was to own the descriptor, so it is closed on this way out too; errno is copied
        // first because close may change it.
        calls_.close(fd);
        raiseFailure(systemFailure(slotNumber, FileStep::Open, why, std::string(name)));
    }
    Slot adopted;
    adopted.fd = fd;
    adopted.kind = kindOf(info, !opensOnlyForReading(fd));
    adopted.device = info.st_dev;
    adopted.inode = info.st_ino;
    adopted.knownLength =
        adopted.kind == Kind::Regular ? static_cast<std::int64_t>(info.st_size) : 0;
    // Not a terminal: a person typing sees each page split as it comes.
    if (reading == Reading::InOrder)
        adopted.order = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) ? Order::FillingBlocks
                                                                         : Order::AsItComes;
    adopted.name = name;
    slot = std::move(adopted);
}

void CommandSlots::putBack(int slotNumber, std::span<const std::uint8_t> bytes) {
    Slot& slot = slots_[index(slotNumber)];
    // For a file read by position this is enough: 64 bytes given back at position 64 are read
    // again from 0. A stream cannot go back, so its bytes are kept as well, in front of those
    // already waiting.
    slot.position -= static_cast<std::int64_t>(bytes.size());
    if (slot.inOrder())
        slot.givenBack.insert(0, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace morvane

/*
 * Builds up a temporary file by positioned writes, with length_ serving both as the count of bytes
 * kept and as the place of the next write.
 */
#include "files/document_copy.hpp"

#include <sys/uio.h>

#include <cerrno>

#include "errors/error_numbers.hpp"
#include "files/file_failure.hpp"
#include "files/file_system.hpp"
#include "files/temporary_files.hpp"

namespace morvane {

namespace {

constexpr int kNoSlot = 0;

}  // namespace

DocumentCopy::DocumentCopy() : fd_(unnamedTemporary(path_)) {
    if (fd_ < 0) raiseFailure(systemFailure(kNoSlot, FileStep::Create, errno, path_));
}

DocumentCopy::~DocumentCopy() { closeDescriptor(fd_); }

void DocumentCopy::append(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    // A write may take part of the bytes: with 10 to write and 6 taken, done and length_ both move
    // by 6 and the next round writes the last 4. If a later round fails, length_ still counts what
    // was written.
    while (done < bytes.size()) {
        const iovec piece{const_cast<std::uint8_t*>(bytes.data()) + done, bytes.size() - done};
        const ssize_t put = ::pwritev(fd_, &piece, 1, static_cast<off_t>(length_));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) raiseFailure(systemFailure(kNoSlot, FileStep::Write, errno, path_));
        // Bytes were left to write, so 0 means no progress; going round again could loop forever.
        if (put == 0) raiseFailure({kNoSlot, FileStep::Write, 0, error::kDiskFull, path_});
        done += static_cast<std::size_t>(put);
        length_ += static_cast<std::uint64_t>(put);
    }
}

int DocumentCopy::reader() const { return duplicateDescriptor(fd_); }

}  // namespace morvane

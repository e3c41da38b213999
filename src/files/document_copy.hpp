#pragma once
// A document that can be read only once, in order (standard input, a pipe), copied into a
// temporary file that no name refers to once it is made, so that it goes whichever way the
// command ends; a split then reads the copy at any place. Its failures are raised with slot 0,
// as it is none of the three slots.

#include <cstdint>
#include <span>
#include <string>

namespace morvane {

class DocumentCopy {
public:
    // Raises the Create failure, naming the pattern the temporary's name was to follow.
    DocumentCopy();
    ~DocumentCopy();  // closes the copy, never throws
    DocumentCopy(const DocumentCopy&) = delete;
    DocumentCopy& operator=(const DocumentCopy&) = delete;

    // Writes the bytes after those written before; raises the Write failure, naming the copy.
    void append(std::span<const std::uint8_t> bytes);
    // A descriptor of the copy's own, for reading it at any place; -1 with errno on failure.
    int reader() const;
    std::uint64_t length() const { return length_; }
    // The name the copy had, for the messages.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t length_ = 0;
};

}  // namespace morvane

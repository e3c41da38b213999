#pragma once
// The file slots as libqpdf reads and writes: the document on its slot as an input source, an
// output's slot as a pipeline. Failures are the slots' own (a FileError naming the file), so a
// PDF read or written goes wrong in the same words as any other document.

#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>

#include "files/file_failure.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

class FileSlots;

class SlotSource final : public InputSource {
public:
    SlotSource(FileSlots& slots, int slot);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { position_ = 0; }
    size_t read(char* into, size_t length) override;
    void unreadCh(char) override;

private:
    // Makes the window hold the byte at position_; false at the end of the document.
    bool fill();

    FileSlots& slots_;
    int slot_;
    std::string name_;
    qpdf_offset_t length_;
    qpdf_offset_t position_ = 0;
    qpdf_offset_t windowStart_ = 0;
    std::vector<std::uint8_t> window_;
    std::size_t windowSize_ = 0;
};

// libqpdf finishes its pipelines from destructors, where an exception would end the process:
// this one never throws. A failed write or a terminating signal stops it, the rest of the output
// goes nowhere, and raiseWhatStopped raises the failure, or the signal's end, once the writer
// is done.
class SlotPipeline final : public Pipeline {
public:
    // written: called after each block that is in the file, with the bytes written so far.
    SlotPipeline(FileSlots& slots, int slot, std::function<void(std::uint64_t)> written);

    void write(unsigned char const* data, size_t length) override;
    void finish() override;
    void raiseWhatStopped();

private:
    void flush() noexcept;

    FileSlots& slots_;
    int slot_;
    std::function<void(std::uint64_t)> written_;
    std::vector<std::uint8_t> block_;
    std::uint64_t total_ = 0;
    std::optional<FileFailure> failure_;
    bool stopped_ = false;
};

}  // namespace morvane

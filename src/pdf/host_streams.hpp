#pragma once
// The host's document as libqpdf reads it, and an output of the host's as libqpdf writes it. A
// read the host refuses ends the reading with HostStopped; a refused write stops the output,
// whose remaining bytes then go nowhere, since libqpdf finishes its pipelines from destructors,
// where an exception would end the process.

#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>

#include <cstdint>
#include <string>
#include <vector>

#include "split/pdf_module.hpp"

namespace morvane {

// Thrown through the module's own code when the host says no; deliberately not a
// std::exception, so that no handler of the library's takes it for damage to recover from.
struct HostStopped {};

class HostSource final : public InputSource {
public:
    explicit HostSource(const PdfHost& host);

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

    const PdfHost& host_;
    std::string name_ = "the document";
    qpdf_offset_t position_ = 0;
    qpdf_offset_t windowStart_ = 0;
    std::vector<std::uint8_t> window_;
    std::size_t windowSize_ = 0;
};

class HostPipeline final : public Pipeline {
public:
    HostPipeline(const PdfHost& host, int slot);

    void write(unsigned char const* data, size_t length) override;
    void finish() override;
    bool stopped() const { return stopped_; }

private:
    void flush() noexcept;

    const PdfHost& host_;
    int slot_;
    std::vector<std::uint8_t> block_;
    bool stopped_ = false;
};

}  // namespace morvane

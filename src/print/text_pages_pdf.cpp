#include "print/text_pages_pdf.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.hpp"
#include "files/temporary_files.hpp"
#include "print/text_cells.hpp"

namespace morvane {

namespace {

constexpr int kNoSlot = 0;
constexpr std::size_t kBlock = 64 * 1024;
// The objects before the pages': the catalog, the page tree and the fonts; then three a page
// (the page, its content stream and the stream's length). The table's first entries are
// written apart, for the page tree comes last; those from the fonts on come in order.
constexpr std::uint64_t kCatalog = 1;
constexpr std::uint64_t kPageTree = 2;
constexpr std::uint64_t kFont = 3;
constexpr std::uint64_t kSheetFont = 4;  // for the sheet numbers, present whether used or not
constexpr std::uint64_t kFirstPageObject = 5;
constexpr std::uint64_t kObjectsPerPage = 3;
// A cross-reference entry is 20 bytes, its offset ten digits of them.
constexpr std::size_t kEntryLength = 20;
constexpr std::uint64_t kLargestOffset = 9'999'999'999;

std::uint64_t pageObject(std::uint64_t page) { return kFirstPageObject + kObjectsPerPage * page; }

std::string objectStart(std::uint64_t object) { return std::to_string(object) + " 0 obj\n"; }
std::string reference(std::uint64_t object) { return std::to_string(object) + " 0 R"; }

// With a point whatever the locale says, as PDF wants it.
std::string number(double value) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    std::string written(text, end);
    written.erase(written.find_last_not_of('0') + 1);
    if (written.back() == '.') written.pop_back();
    return written;
}

std::string entry(std::uint64_t offset) {
    char text[kEntryLength + 1];
    std::snprintf(text, sizeof text, "%010" PRIu64 " 00000 n \n", offset);
    return std::string(text, kEntryLength);
}

void writeAt(const SystemCalls& calls, int fd, const std::string& name, std::uint64_t offset,
             std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const iovec piece{const_cast<char*>(bytes.data()) + done, bytes.size() - done};
        const ssize_t put = calls.pwritev(fd, &piece, 1, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) raiseFailure(systemFailure(kNoSlot, FileStep::Write, errno, name));
        // A write that takes nothing makes no progress: the disk has no room.
        if (put == 0) raiseFailure(systemFailure(kNoSlot, FileStep::Write, ENOSPC, name));
        done += static_cast<std::size_t>(put);
    }
}

std::size_t readAt(const SystemCalls& calls, int fd, const std::string& name, std::uint64_t offset,
                   std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t got =
            calls.pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) raiseFailure(systemFailure(kNoSlot, FileStep::Read, errno, name));
    }
}

// The document's bytes, all of them, in blocks.
void readThrough(const TextPdfFiles& files, const SystemCalls& calls, TextCells& cells) {
    std::vector<std::uint8_t> block(kBlock);
    std::uint64_t offset = 0;
    while (const std::size_t got =
               readAt(calls, files.document, files.documentName, offset, block)) {
        cells.feed(std::span(block).first(got));
        offset += got;
    }
    cells.finish();
}

class Measure final : public TextCellSink {
public:
    void glyphs(std::span<const std::uint8_t> winAnsi) override { columns_ += winAnsi.size(); }
    void lineEnd() override {
        measure_.columns = std::max(measure_.columns, columns_);
        columns_ = 0;
        ++lines_;
    }
    void pageEnd() override {
        measure_.lines = std::max(measure_.lines, lines_);
        lines_ = 0;
        ++pages_;
    }
    TextMeasure measure() const { return measure_; }
    std::uint64_t pages() const { return pages_; }

private:
    TextMeasure measure_;
    std::uint64_t columns_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t pages_ = 0;
};

// The PDF's bytes, written in blocks from the file's start.
class Output {
public:
    Output(const SystemCalls& calls, int fd, std::string name)
        : calls_(calls), fd_(fd), name_(std::move(name)) {}

    void add(std::string_view bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= kBlock) flush();
    }
    void flush() {
        writeAt(calls_, fd_, name_, written_, buffer_);
        written_ += buffer_.size();
        buffer_.clear();
    }
    // Where the next byte goes; past what a cross-reference entry can say, the PDF cannot be.
    std::uint64_t offset() const {
        const std::uint64_t at = written_ + buffer_.size();
        if (at > kLargestOffset)
            raiseFailure(systemFailure(kNoSlot, FileStep::Write, EFBIG, name_));
        return at;
    }
    void cut() {
        flush();
        if (calls_.ftruncate(fd_, static_cast<off_t>(written_)) != 0)
            raiseFailure(systemFailure(kNoSlot, FileStep::Cut, errno, name_));
    }

private:
    const SystemCalls& calls_;
    int fd_;
    std::string name_;
    std::uint64_t written_ = 0;
    std::string buffer_;
};

// The cross-reference entries of the objects from the font on, which come in order. A block of
// them waits here; past that they wait in an unnamed temporary file, until the table is written.
class EntriesAside {
public:
    explicit EntriesAside(const SystemCalls& calls) : calls_(calls) {}
    ~EntriesAside() {
        if (fd_ >= 0) closeDescriptor(fd_);
    }
    EntriesAside(const EntriesAside&) = delete;
    EntriesAside& operator=(const EntriesAside&) = delete;

    void add(std::uint64_t offset) {
        buffer_ += entry(offset);
        if (buffer_.size() >= kBlock) spill();
    }
    void copyInto(Output& output) {
        if (fd_ >= 0) {
            spill();
            std::vector<std::uint8_t> block(kBlock);
            for (std::uint64_t at = 0; at < length_;) {
                const std::size_t got = readAt(calls_, fd_, path_, at, block);
                if (got == 0) raiseFailure(systemFailure(kNoSlot, FileStep::Read, EIO, path_));
                output.add({reinterpret_cast<const char*>(block.data()), got});
                at += got;
            }
        }
        output.add(buffer_);
    }

private:
    void spill() {
        if (fd_ < 0) {
            fd_ = unnamedTemporary(path_, "morvane-pdf");
            if (fd_ < 0) raiseFailure(systemFailure(kNoSlot, FileStep::Create, errno, path_));
        }
        writeAt(calls_, fd_, path_, length_, buffer_);
        length_ += buffer_.size();
        buffer_.clear();
    }

    const SystemCalls& calls_;
    int fd_ = -1;
    std::string path_;
    std::uint64_t length_ = 0;
    std::string buffer_;
};

// A sheet's number in Helvetica near the paper's lower right corner, right-aligned by the font's
// widths (in thousandths of its size), which every PDF reader has for the base fonts.
std::string sheetNumberText(std::uint64_t sheet, Paper paper) {
    constexpr double kSize = 7;
    constexpr double kFromEdge = 16;
    const std::string text = "sheet " + std::to_string(sheet);
    double width = 0;
    for (const char c : text) width += c == 's' ? 500 : c == 't' || c == ' ' ? 278 : 556;
    return "\nBT\n/F2 " + number(kSize) + " Tf\n" +
           number(paper.width - kFromEdge - width * kSize / 1000) + " " + number(kFromEdge) +
           " Td\n(" + text + ") Tj\nET";
}

class PdfPages final : public TextCellSink {
public:
    PdfPages(Output& output, EntriesAside& entries, const TextPageLayout& layout, Paper paper,
             TextPdfLook look)
        : output_(output),
          entries_(entries),
          turn_(look.upsideDown ? " /Rotate 180" : ""),
          paper_(paper),
          firstSheet_(look.firstSheet) {
        start_ = "BT\n/F1 " + number(layout.fontSize) + " Tf\n" + number(layout.pitch) + " TL\n" +
                 number(layout.left) + " " + number(layout.firstBaseline) + " Td\n";
    }

    void glyphs(std::span<const std::uint8_t> winAnsi) override {
        open();
        std::string text = "(";
        for (const std::uint8_t glyph : winAnsi) {
            if (glyph == '(' || glyph == ')' || glyph == '\\') text += '\\';
            if (glyph < 0x80) {
                text += static_cast<char>(glyph);
            } else {
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", glyph);
                text += octal;
            }
        }
        output_.add(text + ") Tj\n");
    }
    void lineEnd() override {
        open();
        output_.add("T*\n");
    }
    void pageEnd() override {
        open();
        output_.add("ET");
        if (firstSheet_) output_.add(sheetNumberText(*firstSheet_ + pages_, paper_));
        const std::uint64_t length = output_.offset() - streamStart_;
        output_.add("\nendstream\nendobj\n");
        entries_.add(output_.offset());
        output_.add(objectStart(pageObject(pages_) + 2) + std::to_string(length) + "\nendobj\n");
        ++pages_;
        open_ = false;
    }

    std::uint64_t pages() const { return pages_; }

private:
    void open() {
        if (open_) return;
        open_ = true;
        const std::uint64_t object = pageObject(pages_);
        entries_.add(output_.offset());
        output_.add(objectStart(object) + "<< /Type /Page /Parent " + reference(kPageTree) +
                    " /Contents " + reference(object + 1) + turn_ + " >>\nendobj\n");
        entries_.add(output_.offset());
        output_.add(objectStart(object + 1) + "<< /Length " + reference(object + 2) +
                    " >>\nstream\n");
        streamStart_ = output_.offset();
        output_.add(start_);
    }

    Output& output_;
    EntriesAside& entries_;
    std::string start_;
    std::string turn_;  // what each page's dictionary says of its rotation
    Paper paper_;
    std::optional<std::uint64_t> firstSheet_;
    bool open_ = false;
    std::uint64_t streamStart_ = 0;
    std::uint64_t pages_ = 0;
};

std::uint64_t writePdf(const TextPdfFiles& files, Paper paper, TextPdfLook look,
                       const SystemCalls& calls) {
    Measure measure;
    TextCells measuring(measure);
    readThrough(files, calls, measuring);
    if (measure.pages() == 0) return 0;
    const TextPageLayout layout = layOutText(paper, measure.measure());

    Output output(calls, files.pdf, files.pdfName);
    EntriesAside entries(calls);
    // The comment of bytes past ASCII tells programs that move files that this one is binary.
    output.add("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    const std::uint64_t catalog = output.offset();
    output.add(objectStart(kCatalog) + "<< /Type /Catalog /Pages " + reference(kPageTree) +
               " >>\nendobj\n");
    entries.add(output.offset());
    output.add(objectStart(kFont) +
               "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"
               "\nendobj\n");
    entries.add(output.offset());
    output.add(objectStart(kSheetFont) +
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
               "\nendobj\n");
    PdfPages pages(output, entries, layout, paper, look);
    TextCells writing(pages);
    readThrough(files, calls, writing);

    // The page tree comes last, for the pages that were written: a document that changed since
    // it was measured still gives a whole PDF.
    const std::uint64_t pageTree = output.offset();
    output.add(objectStart(kPageTree) + "<< /Type /Pages /MediaBox [0 0 " + number(paper.width) +
               " " + number(paper.height) + "] /Resources << /Font << /F1 " + reference(kFont) +
               " /F2 " + reference(kSheetFont) + " >> >> /Count " + std::to_string(pages.pages()) +
               " /Kids [");
    for (std::uint64_t page = 0; page < pages.pages(); ++page)
        output.add(reference(pageObject(page)) + (page % 10 == 9 ? "\n" : " "));
    output.add("] >>\nendobj\n");

    const std::uint64_t table = output.offset();
    const std::uint64_t size = pageObject(pages.pages());
    output.add("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n" + entry(catalog) +
               entry(pageTree));
    entries.copyInto(output);
    output.add("trailer\n<< /Size " + std::to_string(size) + " /Root " + reference(kCatalog) +
               " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
    output.cut();
    return pages.pages();
}

}  // namespace

TextPdfResult writeTextPagesAsPdf(const TextPdfFiles& files, Paper paper, TextPdfLook look,
                                  const SystemCalls& calls) {
    try {
        return {writePdf(files, paper, look, calls), std::nullopt};
    } catch (const FileError& failed) {
        return {0, failed.failure()};
    }
}

}  // namespace morvane

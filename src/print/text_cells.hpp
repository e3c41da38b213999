#pragma once
// The bytes of a form-feed document as a printer would put them on paper: pages of lines of
// glyphs, one glyph a column, each glyph a byte of WinAnsiEncoding (the encoding of the PDF's
// Courier). Fed in pieces of any size, it holds no more than a window of the current line.
//
// Pages are what the split counts: everything up to and including a form feed, and the bytes
// after the last one when there are any. "\n" and "\r\n" end a line. What else a byte does:
// - a tab moves to the next column that is a multiple of 8;
// - a backspace moves one column back and a lone carriage return to column 0, so that what
//   follows is struck over what is there: a glyph over a space or "_" takes its place, a space
//   or "_" over a glyph leaves it (man's bold "X\bX" and underline "_\bX" print as X);
// - an escape sequence (ESC and its final byte, a CSI "ESC [ ... final", a control string
//   "ESC ] ..." up to BEL or "ESC \") is dropped, as are the other C0 bytes and DEL; a line
//   feed or form feed inside one still acts, so no sequence can swallow lines or pages;
// - valid UTF-8 is the character it encodes where WinAnsiEncoding has it, "?" where not; a byte
//   that is not part of valid UTF-8 is taken as Latin-1 (its Windows-1252 character for
//   0x80-0x9F), "?" for the five that have none.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvane {

class TextCellSink {
public:
    virtual ~TextCellSink() = default;
    // The next glyphs of the current line, in order; a line may come in several pieces.
    virtual void glyphs(std::span<const std::uint8_t> winAnsi) = 0;
    virtual void lineEnd() = 0;
    virtual void pageEnd() = 0;
};

class TextCells {
public:
    explicit TextCells(TextCellSink& sink) : sink_(sink) {}

    void feed(std::span<const std::uint8_t> bytes);
    // The end of the document: the bytes after the last form feed end their page.
    void finish();

    // How far back a backspace or carriage return reaches on a line longer than this: the
    // glyphs before it have gone to the sink.
    static constexpr std::size_t kWindow = 4096;

private:
    enum class Escape : std::uint8_t { None, Started, Intermediate, Csi, String, StringEscape };

    void take(std::uint8_t byte);
    bool escaped(std::uint8_t byte);  // true when the byte belonged to an escape sequence
    void control(std::uint8_t byte);
    void continueUtf8(std::uint8_t byte);
    void startUtf8(std::uint8_t byte);
    void flushPendingAsLatin1();
    void put(std::uint8_t glyph);
    void endLine();
    void endPage();

    TextCellSink& sink_;
    std::vector<std::uint8_t> cells_;  // the line's glyphs not yet given to the sink
    std::uint64_t given_ = 0;          // how many of the line's glyphs the sink has had
    std::size_t cursor_ = 0;           // the column, counted from the first of cells_
    bool lineStarted_ = false;         // a byte has come since the last line ended
    bool pageStarted_ = false;         // a byte has come since the last page ended
    bool carriageReturn_ = false;      // a CR whose next byte says whether it ends the line
    Escape escape_ = Escape::None;
    std::uint8_t utf8_[4] = {};
    std::size_t utf8Length_ = 0;  // bytes of the sequence so far
    std::size_t utf8Needed_ = 0;  // bytes the sequence has in all
};

}  // namespace morvane

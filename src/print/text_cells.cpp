/*
 * Sorts a byte stream into glyphs, lines and pages for a sink. Each byte meets these tests in
 * order: a UTF-8 sequence under way, a waiting carriage return, line and form feeds, an escape
 * sequence, then control bytes and glyphs. That state outlives a call, so input may be split at
 * any byte. Glyphs gather in cells_ until the window overflows or the line ends; given_ + cursor_
 * is the column in the whole line. finish must follow the last feed, or the last page may never
 * end.
 */
#include "print/text_cells.hpp"

#include <algorithm>

namespace morvane {

namespace {

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0a;
constexpr std::uint8_t kFormFeed = 0x0c;
constexpr std::uint8_t kCarriageReturn = 0x0d;
constexpr std::uint8_t kEscape = 0x1b;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kUnknown = '?';
constexpr std::size_t kTabStop = 8;

// The characters of WinAnsiEncoding's 0x80-0x9F, by their byte; 0 where it has none.
constexpr char32_t kWinAnsiHigh[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

std::uint8_t winAnsiOf(char32_t character) {
    if (character >= 0x20 && character < 0x7f) return static_cast<std::uint8_t>(character);
    if (character >= 0xa0 && character <= 0xff) return static_cast<std::uint8_t>(character);
    const auto* found = std::find(std::begin(kWinAnsiHigh), std::end(kWinAnsiHigh), character);
    // 0 marks a hole in the table, so U+0000 must not match one. The position gives the byte:
    // U+2019 stands at index 18 and becomes 0x92.
    if (character != 0 && found != std::end(kWinAnsiHigh))
        return static_cast<std::uint8_t>(0x80 + (found - std::begin(kWinAnsiHigh)));
    return kUnknown;
}

// A byte that is not UTF-8, as Windows-1252 has it (Latin-1 but for 0x80-0x9F).
std::uint8_t latin1Glyph(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xa0 && kWinAnsiHigh[byte - 0x80] == 0) return kUnknown;
    return byte;
}

bool isSpace(std::uint8_t glyph) { return glyph == ' ' || glyph == 0xa0; }

}  // namespace

void TextCells::feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) take(byte);
}

void TextCells::finish() {
    // The bytes of a cut-off UTF-8 sequence are glyphs of the last line, so they must be put
    // before the page ends.
    flushPendingAsLatin1();
    if (pageStarted_) endPage();
    escape_ = Escape::None;
}

void TextCells::take(std::uint8_t byte) {
    if (utf8Needed_ > 0) {
        continueUtf8(byte);
        return;
    }
    // A carriage return waits here only after getting past escaped(), so escape_ is None and
    // pageStarted_ already true. Any byte but a line feed goes on below, from the first cell still
    // held.
    if (carriageReturn_) {
        carriageReturn_ = false;
        if (byte == kLineFeed) {
            endLine();
            return;
        }
        cursor_ = 0;
    }
    if (byte == kLineFeed) {
        escape_ = Escape::None;
        pageStarted_ = true;
        endLine();
        return;
    }
    if (byte == kFormFeed) {
        escape_ = Escape::None;
        endPage();
        return;
    }
    // Set even for bytes that print nothing: a document of one lone escape sequence is a page with
    // one empty line.
    pageStarted_ = true;
    lineStarted_ = true;
    if (escaped(byte)) return;
    if (byte < 0x20 || byte == 0x7f) {
        control(byte);
    } else if (byte < 0x80) {
        put(byte);
    } else {
        startUtf8(byte);
    }
}

bool TextCells::escaped(std::uint8_t byte) {
    const bool inRange = byte >= 0x20 && byte < 0x7f;
    switch (escape_) {
        case Escape::None: return false;
        // ESC ( B ends at B by way of Intermediate. A second ESC breaks out, returns false and
        // lets control() start afresh.
        case Escape::Started:
            if (byte == '[') {
                escape_ = Escape::Csi;
            } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
                escape_ = Escape::String;
            } else if (byte >= 0x20 && byte < 0x30) {
                escape_ = Escape::Intermediate;
            } else if (inRange) {
                escape_ = Escape::None;
            } else {
                break;
            }
            return true;
        case Escape::Intermediate:
            if (!inRange) break;
            if (byte >= 0x30) escape_ = Escape::None;
            return true;
        case Escape::Csi:
            if (!inRange) break;
            if (byte >= 0x40) escape_ = Escape::None;
            return true;
        case Escape::String:
            if (byte == kBell) escape_ = Escape::None;
            if (byte == kEscape) escape_ = Escape::StringEscape;
            return true;
        case Escape::StringEscape:
            if (byte == '\\') {
                escape_ = Escape::None;
                return true;
            }
            // The ESC was no terminator, so it ends the string and opens a new sequence, and this
            // byte is judged again as its second. Started never leads back here, so the call nests
            // once.
            escape_ = Escape::Started;
            return escaped(byte);
    }
    // A byte that no sequence may hold ends it unfinished, and counts as itself.
    escape_ = Escape::None;
    return false;
}

void TextCells::control(std::uint8_t byte) {
    switch (byte) {
        case kBackspace:
            if (cursor_ > 0) --cursor_;
            break;
        case kTab:
            // Stops are counted from the line's start, not from the first held cell: columns 3 and
            // 7 go to 8, column 8 to 16. No space is stored; put() fills the gap if a glyph
            // follows, so trailing tabs add no width.
            cursor_ = static_cast<std::size_t>((given_ + cursor_) / kTabStop * kTabStop + kTabStop -
                                               given_);
            break;
        case kCarriageReturn: carriageReturn_ = true; break;
        case kEscape: escape_ = Escape::Started; break;
        default: break;
    }
}

void TextCells::startUtf8(std::uint8_t byte) {
    if (byte >= 0xc2 && byte <= 0xdf) {
        utf8Needed_ = 2;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        utf8Needed_ = 3;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        utf8Needed_ = 4;
    } else {
        put(latin1Glyph(byte));
        return;
    }
    utf8_[0] = byte;
    utf8Length_ = 1;
}

void TextCells::continueUtf8(std::uint8_t byte) {
    // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
    std::uint8_t lowest = 0x80;
    std::uint8_t highest = 0xbf;
    if (utf8Length_ == 1) {
        if (utf8_[0] == 0xe0) lowest = 0xa0;
        if (utf8_[0] == 0xed) highest = 0x9f;
        if (utf8_[0] == 0xf0) lowest = 0x90;
        if (utf8_[0] == 0xf4) highest = 0x8f;
    }
    if (byte < lowest || byte > highest) {
        // The flush zeroes utf8Needed_, so take() reads this byte as a fresh one instead of
        // returning here. With 0xe9 0x0a, 0xe9 prints and the line feed still ends the line.
        flushPendingAsLatin1();
        take(byte);
        return;
    }
    utf8_[utf8Length_++] = byte;
    if (utf8Length_ < utf8Needed_) return;
    // The shift leaves the lead byte's payload: 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes. 0xe2 0x82
    // 0xac gives 2, then 0x82, then 0x20ac, which is put as 0x80.
    char32_t character = utf8_[0] & (0x7f >> utf8Needed_);
    for (std::size_t i = 1; i < utf8Needed_; ++i) character = character << 6 | (utf8_[i] & 0x3f);
    utf8Needed_ = 0;
    utf8Length_ = 0;
    put(winAnsiOf(character));
}

void TextCells::flushPendingAsLatin1() {
    const std::size_t pending = utf8Length_;
    utf8Needed_ = 0;
    utf8Length_ = 0;
    for (std::size_t i = 0; i < pending; ++i) put(latin1Glyph(utf8_[i]));
}

void TextCells::put(std::uint8_t glyph) {
    if (cursor_ > kWindow) {
        // Tabs have moved far past the glyphs: the spaces between go out in pieces.
        static const std::vector<std::uint8_t> spaces(kWindow, ' ');
        cells_.resize(std::max(cells_.size(), kWindow), ' ');
        sink_.glyphs(cells_);
        given_ += cells_.size();
        cursor_ -= cells_.size();
        cells_.clear();
        // With cursor_ at 10000 and 5 cells, 4096 columns go first, leaving 5904; one piece of
        // 3856 then brings cursor_ to 2048, so a later backspace still has half a window to move
        // in.
        while (cursor_ > kWindow / 2) {
            const std::size_t piece = std::min(cursor_ - kWindow / 2, kWindow);
            sink_.glyphs(std::span(spaces).first(piece));
            given_ += piece;
            cursor_ -= piece;
        }
    }
    if (cursor_ >= cells_.size()) {
        cells_.resize(cursor_, ' ');
        cells_.push_back(glyph);
    } else {
        std::uint8_t& struck = cells_[cursor_];
        if (!isSpace(glyph) && (isSpace(struck) || struck == '_' || glyph != '_')) struck = glyph;
    }
    ++cursor_;
    if (cells_.size() > kWindow) {
        // The older half goes; what is left keeps a backspace's reach of half the window.
        const std::size_t gone = kWindow / 2;
        sink_.glyphs(std::span(cells_).first(gone));
        cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(gone));
        given_ += gone;
        cursor_ -= std::min(cursor_, gone);
    }
}

void TextCells::endLine() {
    if (!cells_.empty()) sink_.glyphs(cells_);
    sink_.lineEnd();
    cells_.clear();
    given_ = 0;
    cursor_ = 0;
    lineStarted_ = false;
}

void TextCells::endPage() {
    carriageReturn_ = false;
    // A line feed just before has cleared lineStarted_, so a form feed after a finished line adds
    // no extra empty one.
    if (lineStarted_) endLine();
    sink_.pageEnd();
    pageStarted_ = false;
}

}  // namespace morvane

/*
 * Turns the bytes of a PostScript document into a layout of offsets, and that layout with a choice
 * of pages into the pieces of one output. feed cuts its blocks into lines for endLine, which
 * follows the start of the last page and passes comments to takeComment; this fills the layout and
 * may switch feed to skipping counted data. finish settles where the trailer starts and hands the
 * layout over, so it comes after the last feed. planPostScriptOutput then lists stretches to copy
 * and text to insert, through Plan, which joins neighbouring stretches.
 */
#include "split/postscript_layout.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

namespace morvane {

static_assert(sizeof(PostScriptPage) == 16, "a page of the list takes 16 bytes");
static_assert(sizeof(PageStartEnd) == 8, "a page's start takes 8 bytes more");
static_assert(kMostPostScriptPages <= UINT32_MAX, "a page's index fits its start's");

namespace {

bool isLineEnd(std::uint8_t byte) { return byte == '\n' || byte == '\r'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The index is into `bytes`, not counted from `from`; with no line end left it is bytes.size(),
// which feed takes as a line going on into the next block.
std::size_t nextLineEnd(std::span<const std::uint8_t> bytes, std::size_t from) {
    return static_cast<std::size_t>(
        std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), isLineEnd) -
        bytes.begin());
}

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

// The next blank-separated word, taken off the front of `text`.
std::string_view nextWord(std::string_view& text) {
    text = skipBlanks(text);
    std::size_t length = 0;
    while (length < text.size() && !isBlank(text[length])) ++length;
    const std::string_view word = text.substr(0, length);
    text.remove_prefix(length);
    return word;
}

// The whole word must be a number: an empty word, "12a", "-3" and a value past 64 bits give none.
std::optional<std::uint64_t> number(std::string_view word) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc{} || end != word.data() + word.size()) return {};
    return value;
}

// A keyword without a value of its own may still be followed by one, as in
// "%%BeginDocument: figure.eps", but not by more letters of another keyword.
bool isKeyword(std::string_view text, std::string_view keyword) {
    if (!text.starts_with(keyword)) return false;
    return text.size() == keyword.size() || isBlank(text[keyword.size()]) ||
           text[keyword.size()] == ':';
}

struct CountedData {
    std::uint64_t count = 0;
    bool lines = false;
};

// "%%BeginData: 40 Hex Lines" gives 40 lines; "%%BeginData: 1200 Binary Bytes", or a line without
// a unit, gives bytes. A count that cannot be read gives none, and the line is then treated like
// other comments, with no data skipped.
std::optional<CountedData> countedData(std::string_view text) {
    if (text.starts_with("%%BeginBinary:")) {
        text.remove_prefix(14);
        const std::optional<std::uint64_t> count = number(nextWord(text));
        if (!count) return {};
        return CountedData{*count, false};
    }
    if (text.starts_with("%%BeginData:")) {
        text.remove_prefix(12);
        const std::optional<std::uint64_t> count = number(nextWord(text));
        if (!count) return {};
        nextWord(text);  // the type: Hex, Binary or ASCII
        return CountedData{*count, nextWord(text) == "Lines"};
    }
    return {};
}

// A label in parentheses may hold blanks and escaped or balanced parentheses; an unclosed one is
// taken as a plain word. A part of `value`.
std::string_view pageLabel(std::string_view value) {
    value = skipBlanks(value);
    if (value.starts_with('(')) {
        int depth = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\') {
                // The escaped byte is passed over, so "(a\)b) 4" gives the label "(a\)b)".
                ++i;
            } else if (value[i] == '(') {
                ++depth;
            } else if (value[i] == ')' && --depth == 0) {
                return value.substr(0, i + 1);
            }
        }
    }
    return nextWord(value);
}

std::string withThousands(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

[[noreturn]] void tooMany(std::string_view what, std::size_t most) {
    throw UnsplittableDocument{"PostScript with more than " + withThousands(most) + " " +
                                   std::string(what) + ", more than this program splits",
                               "split it into smaller documents at its source first"};
}

std::optional<PagesComment> pagesComment(std::string_view value, std::uint64_t start,
                                         std::uint64_t end) {
    value = skipBlanks(value);
    if (value.starts_with("(atend)"))
        return PagesComment{start, end, true, std::string(value.substr(7))};
    // find_first_not_of gives npos when the digits run to the end, hence the min. "9 1" keeps " 1"
    // as the rest; "9x" is refused. The count itself is not kept, since an output writes its own.
    const std::size_t digits = std::min(value.find_first_not_of("0123456789"), value.size());
    if (digits == 0 || (digits < value.size() && !isBlank(value[digits]))) return {};
    return PagesComment{start, end, false, std::string(value.substr(digits))};
}

}  // namespace

// Blocks may end anywhere, even between a CR and its LF, so what is half done stays in the
// members. position_ is the offset of this block's first byte until the loop is over, which makes
// position_ + at an offset into the document.
void PostScriptScanner::feed(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Handled before the mode, so that the LF of a CR LF after %%BeginBinary: is not counted
        // as the first data byte, and a CR LF within counted lines is one line end.
        if (afterReturn_) {
            afterReturn_ = false;
            if (bytes[at] == '\n') {
                ++at;
                continue;
            }
        }
        switch (mode_) {
            case Mode::DataBytes: {
                const std::uint64_t passed = std::min<std::uint64_t>(dataLeft_, bytes.size() - at);
                at += static_cast<std::size_t>(passed);
                dataLeft_ -= passed;
                if (dataLeft_ == 0) mode_ = Mode::Lines;
                break;
            }
            case Mode::DataLines: {
                const std::size_t end = nextLineEnd(bytes, at);
                at = end;
                if (end == bytes.size()) break;
                afterReturn_ = bytes[end] == '\r';
                ++at;
                if (--dataLeft_ == 0) mode_ = Mode::Lines;
                break;
            }
            case Mode::Lines: {
                if (!inLine_) {
                    inLine_ = true;
                    lineStart_ = position_ + at;
                    keptLength_ = 0;
                }
                const std::size_t end = nextLineEnd(bytes, at);
                // Only the first 256 bytes are kept, but the end is still the line's real one: a
                // 300-byte line is classified by 256 bytes and recorded as 300 long.
                const std::size_t kept = std::min(end - at, kKept - keptLength_);
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kept,
                            kept_.begin() + static_cast<std::ptrdiff_t>(keptLength_));
                keptLength_ += kept;
                at = end;
                if (end == bytes.size()) break;
                afterReturn_ = bytes[end] == '\r';
                ++at;
                // May switch mode_, so the rest of this block can already be counted data; `at`
                // must be past the line end by then.
                endLine(position_ + end);
                break;
            }
        }
    }
    if (!bytes.empty()) lastByte_ = bytes.back();
    position_ += bytes.size();
}

namespace {

// Wider than tall from a comment's numbers: "name width height ..." (%%DocumentMedia:) or
// "llx lly urx ury" (%%BoundingBox:); none when they are not numbers, as with (atend).
std::optional<bool> mediaWide(std::string_view value) {
    nextWord(value);
    double width = 0;
    double height = 0;
    const std::string_view w = nextWord(value);
    const std::string_view h = nextWord(value);
    if (std::from_chars(w.data(), w.data() + w.size(), width).ec != std::errc{} ||
        std::from_chars(h.data(), h.data() + h.size(), height).ec != std::errc{})
        return std::nullopt;
    return width > height;
}

std::optional<bool> boxWide(std::string_view value) {
    double corners[4];
    for (double& corner : corners) {
        const std::string_view word = nextWord(value);
        if (std::from_chars(word.data(), word.data() + word.size(), corner).ec != std::errc{})
            return std::nullopt;
    }
    return corners[2] - corners[0] > corners[3] - corners[1];
}

}  // namespace

// `index` must be a page's. pageStarts has its entries in page order, which the binary search
// needs, and none for a page whose start is its %%Page: line alone. A line ending at 500 with 80
// past it gives 580.
std::uint64_t PostScriptLayout::pageStartEnd(std::size_t index) const {
    const auto found = std::lower_bound(
        pageStarts.begin(), pageStarts.end(), index,
        [](const PageStartEnd& start, std::size_t page) { return start.page < page; });
    const std::uint64_t lineEnd = pages[index].lineEnd();
    if (found != pageStarts.end() && found->page == index) return lineEnd + found->pastTheLine;
    return lineEnd;
}

void PostScriptScanner::endLine(std::uint64_t end) {
    inLine_ = false;
    const std::string_view text(kept_.data(), keptLength_);
    const bool following = pageStart_ != PageStart::Closed && documentDepth_ == 0;
    // A %%Page: line is kept from followPageStart because it would match the "%%Page" prefix there
    // and be taken into the start of the page before it; takeComment closes that start instead.
    if (following && !text.starts_with("%%Page:") && !isKeyword(text, "%%Trailer"))
        followPageStart(text, end);
    if (text.starts_with("%%")) takeComment(text, lineStart_, end);
}

void PostScriptScanner::followPageStart(std::string_view text, std::uint64_t end) {
    if (pageStart_ == PageStart::Setup) {
        if (isKeyword(text, "%%EndPageSetup")) {
            pageStartEnd_ = end;
            endPageStart();
        }
        return;
    }
    if (isKeyword(text, "%%BeginPageSetup")) {
        pageStart_ = PageStart::Setup;
    } else if (text.starts_with("%%Page") || text.starts_with("%%+")) {
        pageStartEnd_ = end;
    } else {
        endPageStart();
    }
}

// A setup without its end leaves the transform after the page's comments.
void PostScriptScanner::endPageStart() {
    // Needs a page in the layout, the one the start belongs to. With its line ending at 1000 and
    // its setup at 1240, 240 is stored; 0 is left out, and pageStartEnd falls back to the line
    // end.
    pageStart_ = PageStart::Closed;
    const std::uint64_t past = pageStartEnd_ - layout_.pages.back().lineEnd();
    if (past > 0 && past <= UINT32_MAX)
        layout_.pageStarts.push_back({static_cast<std::uint32_t>(layout_.pages.size() - 1),
                                      static_cast<std::uint32_t>(past)});
}

void PostScriptScanner::takeShape(std::string_view text) {
    if (text.starts_with("%%Orientation:")) {
        std::string_view value = text.substr(14);
        const std::string_view word = nextWord(value);
        if (word == "Landscape") orientedWide_ = true;
        if (word == "Portrait") orientedWide_ = false;
    } else if (text.starts_with("%%DocumentMedia:")) {
        // The first line that gives numbers stands, while a later %%Orientation: replaces an
        // earlier one.
        if (!mediaWide_) mediaWide_ = mediaWide(text.substr(16));
    } else if (text.starts_with("%%BoundingBox:")) {
        if (!boxWide_) boxWide_ = boxWide(text.substr(14));
    }
}

namespace {

// Whether the header's shape comments say the pages are wider than tall.
bool shownWide(std::optional<bool> oriented, std::optional<bool> media, std::optional<bool> box) {
    // Portrait does not settle it: media of 842 by 595 still makes the pages wide.
    if (oriented == true) return true;
    if (media) return *media;
    return box.value_or(false);
}

}  // namespace

void PostScriptScanner::takeComment(std::string_view text, std::uint64_t start, std::uint64_t end) {
    // Counted data is skipped at every depth: an embedded document's binary data may hold the
    // bytes of an %%EndDocument line.
    if (const std::optional<CountedData> data = countedData(text)) {
        // A count of 0 leaves the mode alone; in DataLines the decrement would wrap round and skip
        // the rest of the document.
        if (data->count > 0) {
            mode_ = data->lines ? Mode::DataLines : Mode::DataBytes;
            dataLeft_ = data->count;
        }
        return;
    }
    if (isKeyword(text, "%%BeginDocument")) {
        ++documentDepth_;
        return;
    }
    if (isKeyword(text, "%%EndDocument")) {
        // A stray %%EndDocument must not wrap the depth below 0, which would hide the later pages.
        if (documentDepth_ > 0) --documentDepth_;
        return;
    }
    if (documentDepth_ > 0) return;

    const bool inPages = !layout_.pages.empty() && !trailer_;
    if (layout_.pages.empty()) takeShape(text);
    if (text.starts_with("%%Page:")) {
        if (trailer_) return;
        // Done before the new page is added, as endPageStart works on the last page in the list.
        if (pageStart_ != PageStart::Closed) endPageStart();
        // This page shows that an %%EOF before it did not end the document, so the %%Pages:
        // comments held since then are dropped too.
        eofLine_.reset();
        afterEof_.clear();
        if (layout_.pages.size() == mostPages_) tooMany("pages (%%Page: comments)", mostPages_);
        const std::string_view label = pageLabel(text.substr(7));
        PostScriptPage page;
        page.start = start;
        page.lineLength = end - start;
        // "%%Page: (iv) 4" gives 8 and 4. The label is a view into text, whose 256 bytes at most
        // include the 7 of the keyword, so its length fits 8 bits.
        page.labelFrom = static_cast<std::uint64_t>(label.data() - text.data());
        page.labelLength = label.size();
        layout_.pages.push_back(page);
        pageStart_ = PageStart::Comments;
        pageStartEnd_ = page.lineEnd();
    } else if (isKeyword(text, "%%Trailer")) {
        if (!inPages) return;
        if (pageStart_ != PageStart::Closed) endPageStart();
        trailer_ = start;
    } else if (isKeyword(text, "%%EOF")) {
        if (inPages && !eofLine_) eofLine_ = start;
    } else if (text.starts_with("%%Pages:")) {
        std::optional<PagesComment> comment = pagesComment(text.substr(8), start, end);
        if (!comment) return;
        if (layout_.pagesComments.size() + afterEof_.size() == kMostPagesComments)
            tooMany("%%Pages: comments", kMostPagesComments);
        // Before the first page or after %%Trailer the comment is final. Between them it counts
        // only after an %%EOF, and is held until finish shows that no page or %%Trailer followed.
        if (!inPages) {
            layout_.pagesComments.push_back(std::move(*comment));
        } else if (eofLine_) {
            afterEof_.push_back(std::move(*comment));
        }
    }
}

PostScriptLayout PostScriptScanner::finish() {
    // The last line may lack a line end and may itself be a %%Page: line, so it is taken before
    // the open start is closed.
    if (inLine_) endLine(position_);
    if (pageStart_ != PageStart::Closed) endPageStart();
    layout_.wide = shownWide(orientedWide_, mediaWide_, boxWide_);
    PostScriptLayout layout = std::move(layout_);
    layout.length = position_;
    // Without a %%Trailer or %%EOF the trailer is empty and the last page runs to the end of the
    // document.
    layout.trailerStart = position_;
    if (trailer_) {
        layout.trailerStart = *trailer_;
    } else if (eofLine_) {
        layout.trailerStart = *eofLine_;
        for (PagesComment& comment : afterEof_) layout.pagesComments.push_back(std::move(comment));
    }
    layout.endsWithoutLineEnd = position_ > 0 && !isLineEnd(lastByte_);
    *this = PostScriptScanner(mostPages_);
    return layout;
}

namespace {

// The pieces as they are planned, a copy held until the next one shows whether it goes on from
// where the held one ends.
class Plan {
public:
    explicit Plan(const TakePiece& take) : take_(take) {}

    void copy(std::uint64_t from, std::uint64_t to) {
        if (to <= from) return;
        // [100, 200) and then [200, 260) go out as one piece of 160 bytes. An empty range has
        // returned above, so it does not break up a join.
        if (held_.length > 0 && held_.offset + held_.length == from) {
            held_.length += to - from;
            return;
        }
        flush();
        held_ = {from, to - from, {}};
    }

    void add(std::string text) {
        flush();
        const std::uint64_t length = text.size();
        take_({0, length, std::move(text)});
    }

    // Copies [from, to), putting the output's page count in each %%Pages: line that has one.
    void copyCounting(const PostScriptLayout& layout, std::uint64_t from, std::uint64_t to,
                      const std::string& count) {
        for (const PagesComment& comment : layout.pagesComments) {
            // An (atend) line is copied as it stands. With a count of 3, "%%Pages: 9 1" becomes
            // "%%Pages: 3 1", and as copying resumes at lineEnd the document's own line end
            // follows.
            if (comment.atEnd || comment.start < from || comment.start >= to) continue;
            copy(from, comment.start);
            add("%%Pages: " + count + comment.rest);
            from = comment.lineEnd;
        }
        copy(from, to);
    }

    // Has to come after the last copy, or the held piece would not reach take_.
    void flush() {
        if (held_.length > 0) take_(held_);
        held_ = {};
    }

private:
    const TakePiece& take_;
    OutputPiece held_;
};

}  // namespace

std::string sheetNumberDrawing(std::uint64_t sheet) {
    // Right-aligned by the font's own widths, as the page's right edge is what is known.
    return "gsave /Helvetica findfont 7 scalefont setfont currentpagedevice /PageSize get 0 get "
           "16 sub 16 moveto (sheet " +
           std::to_string(sheet) + ") dup stringwidth pop neg 0 rmoveto show grestore";
}

void planPostScriptOutput(const PostScriptLayout& layout, std::size_t count, const PageAt& pageAt,
                          const TakePiece& take, bool turned, const SheetAt& sheetAt) {
    const std::string total = std::to_string(count);
    const std::uint64_t firstPage =
        layout.pages.empty() ? layout.trailerStart : layout.pages.front().start;
    Plan plan(take);
    plan.copyCounting(layout, 0, firstPage, total);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string ordinal = std::to_string(i + 1);
        const std::size_t index = pageAt(i);
        // Starts with a line feed because it goes in before the line end of the line it follows.
        const std::string number = sheetAt ? "\n" + sheetNumberDrawing(sheetAt(i)) : "";
        if (index == kBlankPage) {
            plan.add("%%Page: (blank) " + ordinal + number + "\nshowpage\n");
            continue;
        }
        if (index >= layout.pages.size())
            throw std::out_of_range("page " + std::to_string(index) + " of " +
                                    std::to_string(layout.pages.size()));
        const PostScriptPage& page = layout.pages[index];
        // The page ends where the next one in the document starts, whatever the output's order.
        const std::uint64_t end =
            index + 1 < layout.pages.size() ? layout.pages[index + 1].start : layout.trailerStart;
        // The label is copied and the ordinal made new: "%%Page: (iv) 4" as the output's first
        // page becomes "%%Page: (iv) 1".
        if (page.labelLength > 0) {
            plan.add("%%Page: ");
            plan.copy(page.labelStart(), page.labelStart() + page.labelLength);
            plan.add(" " + ordinal);
        } else {
            // A page without a label is named by its place in the document, which a reader of
            // the output can still find it by.
            plan.add("%%Page: " + std::to_string(index + 1) + " " + ordinal);
        }
        if (turned || !number.empty()) {
            // A setup ended only past the %%EOF that ends the pages is none of the page's.
            std::uint64_t startEnd = layout.pageStartEnd(index);
            if (startEnd > end) startEnd = page.lineEnd();
            plan.copy(page.lineEnd(), startEnd);
            // The turn comes first, so the number is drawn in the turned space.
            plan.add((turned ? "\n" + std::string(kPageTurn) : std::string()) + number);
            plan.copy(startEnd, end);
        } else {
            plan.copy(page.lineEnd(), end);
        }
        // Only the document's last page can end so. As the output's last page it needs nothing,
        // since the trailer is then empty.
        if (end == layout.length && layout.endsWithoutLineEnd && i + 1 < count) plan.add("\n");
    }
    plan.copyCounting(layout, layout.trailerStart, layout.length, total);
    plan.flush();
}

}  // namespace morvane

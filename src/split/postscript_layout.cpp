/*
 * Works out where the pages of a PostScript document lie and which stretches of it make up one
 * output. feed cuts the blocks into lines and passes over counted data; a finished line that
 * starts with %% goes through endLine to takeComment, which notes pages, page counts and the
 * trailer as offsets; finish settles where the trailer starts and resets the scanner.
 * planPostScriptOutput turns that layout and a list of pages into pieces, either ranges of the
 * document or lines of its own. Blocks must be fed in order, since offsets are counted from the
 * bytes fed so far.
 */
#include "split/postscript_layout.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace morvane {

namespace {

bool isLineEnd(std::uint8_t byte) { return byte == '\n' || byte == '\r'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Gives bytes.size() when no line end is left in the block, which feed takes to mean that the line
// goes on in the next one.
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

// The whole word has to be a number that fits 64 bits: "12x", "-3", an empty word and an
// overflowing one give nothing.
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

// "%%BeginData: 120 Hex Lines" gives 120 lines and "%%BeginBinary: 4096" gives 4096 bytes; a
// %%BeginData whose third word is not Lines counts bytes too. Without a readable count nothing is
// skipped.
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
// taken as a plain word.
std::string pageLabel(std::string_view value) {
    value = skipBlanks(value);
    if (value.starts_with('(')) {
        int depth = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\') {
                // Steps over the escaped character, so that "(a\)b) 3" gives the label "(a\)b)"
                // and does not end at the inner parenthesis.
                ++i;
            } else if (value[i] == '(') {
                ++depth;
            } else if (value[i] == ')' && --depth == 0) {
                return std::string(value.substr(0, i + 1));
            }
        }
    }
    return std::string(nextWord(value));
}

std::optional<PagesComment> pagesComment(std::string_view value, std::uint64_t start,
                                         std::uint64_t end) {
    value = skipBlanks(value);
    if (value.starts_with("(atend)"))
        return PagesComment{start, end, true, std::string(value.substr(7))};
    // For "9 1" this is 1 and the rest is " 1". For a bare "9" the search gives npos, which the
    // min brings down to the size; "9x" is refused below.
    const std::size_t digits = std::min(value.find_first_not_of("0123456789"), value.size());
    if (digits == 0 || (digits < value.size() && !isBlank(value[digits]))) return {};
    return PagesComment{start, end, false, std::string(value.substr(digits))};
}

}  // namespace

void PostScriptScanner::feed(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The flag outlives the block, so a CR LF pair cut in two by a block's end still counts as
        // one line end. It is looked at before the mode, so the LF that ends a counted-data
        // comment is not taken for the first byte of the data.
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
                // Comes to 0 once kKept bytes are held: the rest of a long line is passed over
                // uncopied while its end is still found.
                const std::size_t kept = std::min(end - at, kKept - keptLength_);
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kept,
                            kept_.begin() + static_cast<std::ptrdiff_t>(keptLength_));
                keptLength_ += kept;
                at = end;
                if (end == bytes.size()) break;
                afterReturn_ = bytes[end] == '\r';
                ++at;
                // The end handed on is the offset of the line end itself, so a copy that starts at
                // lineEnd brings the document's own CR, LF or CR LF with it.
                endLine(position_ + end);
                break;
            }
        }
    }
    if (!bytes.empty()) lastByte_ = bytes.back();
    position_ += bytes.size();
}

void PostScriptScanner::endLine(std::uint64_t end) {
    inLine_ = false;
    const std::string_view text(kept_.data(), keptLength_);
    if (text.starts_with("%%")) takeComment(text, lineStart_, end);
}

void PostScriptScanner::takeComment(std::string_view text, std::uint64_t start, std::uint64_t end) {
    // Counted data is skipped at every depth: an embedded document's binary data may hold the
    // bytes of an %%EndDocument line.
    if (const std::optional<CountedData> data = countedData(text)) {
        // A count of 0 must not change the mode: in DataLines the first line end would take
        // dataLeft_ from 0 round to its largest value and swallow the rest of the document.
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
        // An %%EndDocument without its beginning is ignored; the unsigned depth would otherwise
        // wrap and hide every later page.
        if (documentDepth_ > 0) --documentDepth_;
        return;
    }
    if (documentDepth_ > 0) return;

    const bool inPages = !layout_.pages.empty() && !trailer_;
    if (text.starts_with("%%Page:")) {
        if (trailer_) return;
        // Another page shows that the %%EOF seen before it did not end the document, so that mark
        // and the counts found after it are dropped.
        eofLine_.reset();
        afterEof_.clear();
        layout_.pages.push_back({start, end, pageLabel(text.substr(7))});
    } else if (isKeyword(text, "%%Trailer")) {
        if (!inPages) return;
        trailer_ = start;
    } else if (isKeyword(text, "%%EOF")) {
        if (inPages && !eofLine_) eofLine_ = start;
    } else if (text.starts_with("%%Pages:")) {
        std::optional<PagesComment> comment = pagesComment(text.substr(8), start, end);
        if (!comment) return;
        // Before the first page or after %%Trailer a count belongs to the document and is kept at
        // once. Between them it waits in afterEof_ if an %%EOF has been seen, as finish may yet
        // make that the trailer; otherwise it is page content and stays as written.
        if (!inPages) {
            layout_.pagesComments.push_back(std::move(*comment));
        } else if (eofLine_) {
            afterEof_.push_back(std::move(*comment));
        }
    }
}

PostScriptLayout PostScriptScanner::finish() {
    if (inLine_) endLine(position_);
    PostScriptLayout layout = std::move(layout_);
    layout.length = position_;
    layout.trailerStart = position_;
    if (trailer_) {
        layout.trailerStart = *trailer_;
    } else if (eofLine_) {
        layout.trailerStart = *eofLine_;
        for (PagesComment& comment : afterEof_) layout.pagesComments.push_back(std::move(comment));
    }
    layout.endsWithoutLineEnd = position_ > 0 && !isLineEnd(lastByte_);
    *this = PostScriptScanner();
    return layout;
}

namespace {

class Plan {
public:
    void copy(std::uint64_t from, std::uint64_t to) {
        if (to <= from) return;
        // The text check matters: an added line has offset 0 and its size as length, so a 9-byte
        // line followed by a copy from offset 9 would otherwise look like one continuous range.
        if (!pieces_.empty() && pieces_.back().text.empty() &&
            pieces_.back().offset + pieces_.back().length == from) {
            pieces_.back().length += to - from;
            return;
        }
        pieces_.push_back({from, to - from, {}});
    }

    void add(std::string text) {
        const std::uint64_t length = text.size();
        pieces_.push_back({0, length, std::move(text)});
    }

    // Copies [from, to), putting the output's page count in each %%Pages: line that has one.
    void copyCounting(const PostScriptLayout& layout, std::uint64_t from, std::uint64_t to,
                      const std::string& count) {
        // Relies on the comments being in document order, as `from` moves past each one replaced.
        // With a count of 3, "%%Pages: 9 1" becomes "%%Pages: 3 1"; an (atend) line is copied
        // unchanged, since its number stands in the trailer.
        for (const PagesComment& comment : layout.pagesComments) {
            if (comment.atEnd || comment.start < from || comment.start >= to) continue;
            copy(from, comment.start);
            add("%%Pages: " + count + comment.rest);
            from = comment.lineEnd;
        }
        copy(from, to);
    }

    std::vector<OutputPiece> take() { return std::move(pieces_); }

private:
    std::vector<OutputPiece> pieces_;
};

}  // namespace

std::vector<OutputPiece> planPostScriptOutput(const PostScriptLayout& layout,
                                              std::span<const std::size_t> pages) {
    const std::string count = std::to_string(pages.size());
    const std::uint64_t firstPage =
        layout.pages.empty() ? layout.trailerStart : layout.pages.front().start;
    Plan plan;
    plan.copyCounting(layout, 0, firstPage, count);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string ordinal = std::to_string(i + 1);
        const std::size_t index = pages[i];
        if (index == kBlankPage) {
            plan.add("%%Page: (blank) " + ordinal + "\nshowpage\n");
            continue;
        }
        if (index >= layout.pages.size())
            throw std::out_of_range("page " + std::to_string(index) + " of " +
                                    std::to_string(layout.pages.size()));
        const PostScriptPage& page = layout.pages[index];
        const std::uint64_t end =
            index + 1 < layout.pages.size() ? layout.pages[index + 1].start : layout.trailerStart;
        // A page without a label is named by its place in the document, which a reader of the
        // output can still find it by.
        const std::string label = page.label.empty() ? std::to_string(index + 1) : page.label;
        // The label stays and the ordinal is the place in this output: for pages {0, 2, 4}, a
        // fifth page labelled "5" becomes "%%Page: 5 3". No line end is added, as the copy from
        // lineEnd begins with the document's own.
        plan.add("%%Page: " + label + " " + ordinal);
        plan.copy(page.lineEnd, end);
        // Happens when the document's last page is not the output's last, as in a reversed order:
        // without a line end the next %%Page: would be glued to this page's final line and no
        // longer be a comment.
        if (end == layout.length && layout.endsWithoutLineEnd && i + 1 < pages.size())
            plan.add("\n");
    }
    plan.copyCounting(layout, layout.trailerStart, layout.length, count);
    return plan.take();
}

}  // namespace morvane

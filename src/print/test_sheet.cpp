/*
 * Builds the two passes of a test page, either as a complete PDF or as plain text, with the same
 * words in both. For the PDF, pageContent writes the drawing operators, and testSheetPdf wraps
 * them in numbered objects while noting each one's byte offset for the cross-reference table. The
 * text form draws its arrow and numeral from character rows and shifts them sideways by pass.
 * Nothing is kept between calls.
 */
#include "print/test_sheet.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace morvane {

namespace {

// The views point at string literals, so they stay valid however this is copied.
struct SheetWords {
    char numeral;
    std::string_view printed;
    std::vector<std::string_view> next;  // lines short enough for half a page
};

SheetWords wordsOf(SheetPass pass) {
    if (pass == SheetPass::First)
        return {'1',
                "this side was printed first",
                {"Take this sheet as it came out and put", "it back in the paper tray the way you",
                 "would for the backs; then press Enter", "at the terminal."}};
    return {'2', "this side was printed second", {"Now answer the questions at the", "terminal."}};
}

constexpr std::string_view kTopEdge = "top edge";

// With a point whatever the locale says, as PDF wants it.
std::string number(double value) {
    // Two decimals are always written, so the zeros stripped below stop at the point at the
    // latest: 50.00 becomes 50 and 35.70 becomes 35.7, while 100.00 keeps its whole part.
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    std::string written(text, end);
    written.erase(written.find_last_not_of('0') + 1);
    if (written.back() == '.') written.pop_back();
    return written;
}

// The text goes between the parentheses unescaped, so it must hold no parenthesis or backslash;
// the words used here have none.
std::string textAt(std::string_view font, double size, double x, double y, std::string_view text) {
    return "BT /" + std::string(font) + " " + number(size) + " Tf " + number(x) + " " + number(y) +
           " Td (" + std::string(text) + ") Tj ET\n";
}

// The page's drawing: everything in the column of its pass, in the upper half of the page.
std::string pageContent(SheetPass pass, Paper paper) {
    const SheetWords words = wordsOf(pass);
    const double w = paper.width;
    const double h = paper.height;
    // PDF measures from the bottom left corner, y upwards. On 612 by 792 paper the first pass
    // starts at x 36.72 with its arrow centred on 159.12; the second starts at 330.48, past the
    // middle at 306.
    const double left = (pass == SheetPass::First ? 0.06 : 0.54) * w;
    const double middle = left + 0.2 * w;

    // The arrow: its tip near the top edge, a head and a shaft below it.
    const double tip = h - 0.035 * h;
    const double headBase = tip - 0.06 * h;
    const double tail = tip - 0.17 * h;
    const double head = 0.06 * w;
    const double shaft = 0.018 * w;
    std::string content = "0 g\n";
    // Seven points, from the tip down the right side and back up the left; h closes the outline
    // and f fills it.
    content += number(middle) + " " + number(tip) + " m " + number(middle + head) + " " +
               number(headBase) + " l " + number(middle + shaft) + " " + number(headBase) + " l " +
               number(middle + shaft) + " " + number(tail) + " l " + number(middle - shaft) + " " +
               number(tail) + " l " + number(middle - shaft) + " " + number(headBase) + " l " +
               number(middle - head) + " " + number(headBase) + " l h f\n";
    content += textAt("F2", 14, middle + head + 0.01 * w, headBase, kTopEdge);

    // Helvetica-Bold's digits are all 0.556 of the size wide.
    const double size = 0.16 * h;
    // 0.278 is half a digit's width, which centres the numeral under the arrow. The baseline lies
    // 0.78 of the size below the shaft, so the digit's top stays clear of it.
    content += textAt("F2", size, middle - 0.278 * size, tail - 0.78 * size,
                      std::string(1, words.numeral));
    double line = tail - 0.78 * size - 0.035 * h;
    content += textAt("F2", 12, left, line, words.printed);
    // These steps are in points and do not scale with the paper. At a height of 792 the first
    // pass's last line is at about 439, still above the middle at 396.
    line -= 22;
    for (const std::string_view next : words.next) {
        content += textAt("F1", 11, left, line, next);
        line -= 14;
    }
    return content;
}

std::string objectStart(int object) { return std::to_string(object) + " 0 obj\n"; }

// A cross-reference entry must be exactly 20 bytes, because readers find entries by multiplying.
// The space before the newline makes up the length; the array's 21st byte is for the closing zero.
std::string entry(std::size_t offset) {
    char text[21];
    std::snprintf(text, sizeof text, "%010zu 00000 n \n", offset);
    return std::string(text, 20);
}

}  // namespace

std::string testSheetPdf(SheetPass pass, Paper paper) {
    const std::string content = pageContent(pass, paper);
    // An object's number is its place here plus one, and the references inside the strings rely on
    // that: 4 0 R is the content stream, 5 and 6 the fonts. Reordering means renumbering them.
    const std::array<std::string, 6> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(paper.width) + " " +
            number(paper.height) +
            "] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    };
    // The four bytes above 127 in the comment line tell transfer tools that the file is binary.
    // The header is 15 bytes long, so object 1 starts at offset 15.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < objects.size(); ++at) {
        offsets.push_back(pdf.size());
        pdf += objectStart(static_cast<int>(at + 1)) + objects[at] + "\nendobj\n";
    }
    const std::size_t table = pdf.size();
    // The count of 7 includes entry 0, the head of the free list, which the format requires before
    // the six objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) pdf += entry(offset);
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

std::string testSheetText(SheetPass pass) {
    static constexpr std::array<std::string_view, 7> kArrow = {
        "    ^    ", "   ^^^   ", "  ^^^^^  ", " ^^^^^^^ ", "   ^^^   ", "   ^^^   ", "   ^^^   "};
    static constexpr std::array<std::string_view, 9> kOne = {"   ##   ", "  ###   ", " ####   ",
                                                             "   ##   ", "   ##   ", "   ##   ",
                                                             "   ##   ", "   ##   ", " ###### "};
    static constexpr std::array<std::string_view, 9> kTwo = {" #####  ", "##   ## ", "     ## ",
                                                             "    ##  ", "   ##   ", "  ##    ",
                                                             " ##     ", "##      ", "####### "};
    const SheetWords words = wordsOf(pass);
    // The second pass's marks stand in the right half of an 80-column line.
    const std::string indent(pass == SheetPass::First ? 2 : 41, ' ');
    std::string text;
    const auto add = [&](std::string_view line) {
        text += line.empty() ? std::string() : indent + std::string(line);
        // Trailing blanks are nothing on paper.
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
    };
    for (std::size_t row = 0; row < kArrow.size(); ++row)
        add(std::string(kArrow[row]) + (row == 1 ? std::string(" ") + std::string(kTopEdge) : ""));
    add("");
    // Both numerals need the same number of rows, as the conditional picks between arrays of one
    // type. The added space brings their eight columns to the arrow's nine.
    for (const std::string_view row : pass == SheetPass::First ? kOne : kTwo)
        add(std::string(" ") + std::string(row));
    add("");
    add(words.printed);
    add("");
    for (const std::string_view next : words.next) add(next);
    return text + '\f';
}

}  // namespace morvane

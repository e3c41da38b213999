#include "pdf/sheet_numbers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/page_rotation.hpp"

namespace morvane {

namespace {

constexpr double kTextSize = 7;
// From the shown page's bottom edge to the text's baseline, and from its right edge to the
// text's end: inside what most printers can reach, below and beside what most pages draw.
constexpr double kFromBottom = 16;
constexpr double kFromRight = 16;

// The text's width in Helvetica's own units (a thousandth of its size), from the font's metrics,
// which every PDF reader has for the base fonts.
double widthOf(const std::string& text) {
    double width = 0;
    for (char c : text) {
        switch (c) {
            case 's': width += 500; break;
            case 'h':
            case 'e': width += 556; break;
            case 't':
            case ' ': width += 278; break;
            default: width += 556; break;  // the digits
        }
    }
    return width;
}

// A number as PDF writes it, the same whatever the locale's decimal point.
std::string written(double value) {
    if (std::abs(value) < 0.0005) value = 0;
    std::array<char, 64> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 3);
    return std::string(text.data(), end.ptr);
}

// What the page shows: its crop box, or its media box without one, corners in order.
QPDFObjectHandle::Rectangle shownBox(QPDFObjectHandle page) {
    QPDFObjectHandle::Rectangle box(0, 0, 612, 792);
    for (const char* key : {"/CropBox", "/MediaBox"}) {
        QPDFObjectHandle given = page.getKey(key);
        if (!given.isRectangle()) continue;
        const QPDFObjectHandle::Rectangle corners = given.getArrayAsRectangle();
        box = {std::min(corners.llx, corners.urx), std::min(corners.lly, corners.ury),
               std::max(corners.llx, corners.urx), std::max(corners.lly, corners.ury)};
        break;
    }
    return box;
}

// The drawing of the number: the page's space turned and moved so that its origin is the shown
// page's lower left corner and its x axis runs to the shown right.
std::string drawing(QPDFObjectHandle page, const std::string& text, const std::string& font) {
    const QPDFObjectHandle::Rectangle box = shownBox(page);
    const double width = box.urx - box.llx;
    const double height = box.ury - box.lly;
    std::array<double, 6> matrix{1, 0, 0, 1, box.llx, box.lly};
    double shownWidth = width;
    switch (rotationOf(page)) {
        case 90:
            matrix = {0, 1, -1, 0, box.urx, box.lly};
            shownWidth = height;
            break;
        case 180: matrix = {-1, 0, 0, -1, box.urx, box.ury}; break;
        case 270:
            matrix = {0, -1, 1, 0, box.llx, box.ury};
            shownWidth = height;
            break;
        default: break;
    }
    std::string drawn = "q\n";
    for (double value : matrix) drawn += written(value) + " ";
    const double x = shownWidth - kFromRight - widthOf(text) * kTextSize / 1000;
    drawn += "cm\n0 g\nBT\n" + font + " " + written(kTextSize) + " Tf\n" + written(x) + " " +
             written(kFromBottom) + " Td\n(" + text + ") Tj\nET\nQ\n";
    return drawn;
}

// A name in the page's fonts that none of its own has.
std::string freeName(QPDFObjectHandle fonts) {
    std::string name = "/MorvaneSheetNumber";
    for (int more = 1; fonts.hasKey(name); ++more)
        name = "/MorvaneSheetNumber" + std::to_string(more);
    return name;
}

}  // namespace

SheetNumbers::SheetNumbers(QPDF& output) : output_(output) {
    QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
    font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Helvetica"));
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
    font_ = output.makeIndirectObject(font);
    // Whatever state the page's own content leaves (a transformation, a colour, a clip) is
    // undone by the Q that ends it, before the number is drawn.
    opening_ = output.newStream("q\n");
}

void SheetNumbers::number(QPDFObjectHandle page, std::uint64_t sheet) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    resources =
        resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = resources.getKey("/Font");
    fonts = fonts.isDictionary() ? fonts.shallowCopy() : QPDFObjectHandle::newDictionary();
    const std::string name = freeName(fonts);
    fonts.replaceKey(name, font_);
    resources.replaceKey("/Font", fonts);

    std::vector<QPDFObjectHandle> streams{opening_};
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) {
        for (QPDFObjectHandle part : contents.getArrayAsVector()) streams.push_back(part);
    } else if (contents.isStream()) {
        streams.push_back(contents);
    }
    const std::string text = "sheet " + std::to_string(sheet);
    streams.push_back(output_.newStream("\nQ\n" + drawing(page, text, name)));
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(streams));
    page.replaceKey("/Resources", resources);
}

}  // namespace morvane

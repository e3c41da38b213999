#pragma once
// A front's sheet number ("sheet 7"), drawn small in a corner of the page's margin as the page is
// shown, over whatever the page draws. Nothing of the page is read or decoded: its content gets
// streams of its own before and after, and its resources a font of its own.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>

namespace morvane {

class SheetNumbers {
public:
    // The font and the opening stream, shared by every page numbered, are made in `output`.
    explicit SheetNumbers(QPDF& output);

    // `page` is a page of the output that no other page shares its dictionary with: its
    // /Contents and /Resources are replaced by new ones that hold the old ones' parts.
    void number(QPDFObjectHandle page, std::uint64_t sheet);

private:
    QPDF& output_;
    QPDFObjectHandle font_;
    QPDFObjectHandle opening_;
};

}  // namespace morvane

#pragma once
// How a page is turned when it is shown.

#include <qpdf/QPDFObjectHandle.hh>

namespace morvane {

// The page's rotation clockwise as a viewer shows it: a multiple of 90 from 0 to 270. The tree's
// own is pushed onto every page before this is asked; anything else counts as none, as viewers
// take it.
int rotationOf(QPDFObjectHandle page);

}  // namespace morvane

#pragma once
// The document's page tree, looked over before libqpdf walks it: libqpdf's walk recurses once
// per level, so a tree thousands of levels deep would end the process on its stack, and a tree
// that reaches a node twice, or holds more pages than one split takes, is refused here too.

#include <qpdf/QPDF.hh>

#include <optional>

#include "split/whole_documents.hpp"

namespace morvane {

// Why the tree cannot be split, or nothing when it can. A tree libqpdf cannot find at all is
// left for libqpdf to report.
std::optional<UnsplittableDocument> pageTreeFault(QPDF& document);

}  // namespace morvane

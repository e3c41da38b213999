#pragma once
// PDF documents split by their page tree, through libqpdf in a child process: each output is a
// PDF of its own with the document's information (title, author) carried over. A crash of the
// library ends the split as a document that cannot be split.

#include "split/whole_documents.hpp"

namespace morvane {

WholeSplit splitPdf(FileSlots& slots, SplitEvents& events, const PageChoice& choice);

}  // namespace morvane

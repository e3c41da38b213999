#pragma once
// PDF documents split by their page tree, through libqpdf: each output is a PDF of its own with
// the document's information (title, author) carried over.

#include "split/whole_documents.hpp"

namespace morvane {

WholeSplit splitPdf(FileSlots& slots, SplitEvents& events, const PageChoice& choice);

}  // namespace morvane

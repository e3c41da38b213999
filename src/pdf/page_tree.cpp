#include "pdf/page_tree.hpp"

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf_limits.hpp"
#include "split/pdf_module.hpp"

namespace morvane {

namespace {

// libqpdf takes any dictionary with /Kids for a node of the tree and anything else for a page.
bool isNode(QPDFObjectHandle object) { return object.isDictionary() && object.hasKey("/Kids"); }

}  // namespace

std::optional<UnsplittableDocument> pageTreeFault(QPDF& document) {
    QPDFObjectHandle root = document.getRoot().getKey("/Pages");
    if (!isNode(root)) return std::nullopt;
    std::set<QPDFObjGen> nodes{root.getObjGen()};
    // The path from the root: each node's kids, and the next of them to look at.
    std::vector<std::pair<QPDFObjectHandle, int>> path{{root.getKey("/Kids"), 0}};
    std::uint64_t pages = 0;
    while (!path.empty()) {
        QPDFObjectHandle kids = path.back().first;
        const int at = path.back().second++;
        if (!kids.isArray() || at >= kids.getArrayNItems()) {
            path.pop_back();
            continue;
        }
        QPDFObjectHandle kid = kids.getArrayItem(at);
        if (!isNode(kid)) {
            // A page listed twice is two pages to libqpdf, which copies it.
            if (++pages > kMaxPages)
                return UnsplittableDocument{
                    "the PDF has more than " + std::to_string(kMaxPages) +
                        " pages, the most one split takes",
                    "split it in parts first (qpdf --empty --pages IN 1-500000 -- PART.pdf) and "
                    "split each part"};
            continue;
        }
        if (kid.isIndirect() && !nodes.insert(kid.getObjGen()).second)
            return UnsplittableDocument{
                "the PDF's page tree reaches one of its nodes twice (a loop)", kRemakeRemedy};
        if (path.size() >= kMaxPageTreeDepth)
            return UnsplittableDocument{"the PDF's page tree is more than " +
                                            std::to_string(kMaxPageTreeDepth) + " levels deep",
                                        kRemakeRemedy};
        path.emplace_back(kid.getKey("/Kids"), 0);
    }
    return std::nullopt;
}

}  // namespace morvane

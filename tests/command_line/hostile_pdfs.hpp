#pragma once
// PDF documents made to harm a reader, written at test time: each small, each asking for much.

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane::testing {

// A page tree `levels` nodes deep, one page at the bottom.
std::string deepPageTree(int levels);
// A page tree whose second node lists the first among its kids.
std::string loopingPageTree();
// One page that is a dictionary nested `levels` deep.
std::string deepDictionary(int levels);
// One page object listed `count` times in the root's kids.
std::string oneObjectManyPages(std::uint64_t count);
// A page tree with no page.
std::string noPages();
// `streams` pages, each in an object stream of its own that decodes to `bytesEach` bytes (its
// page, then zeros): a few hundred kilobytes of file for each 64 MiB.
std::string objectStreamBomb(int streams, std::size_t bytesEach);

}  // namespace morvane::testing

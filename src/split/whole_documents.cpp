/*
 * Works out which pages each output holds, and makes text printable for messages.
 */
#include "split/whole_documents.hpp"

#include <algorithm>

namespace morvane {

std::vector<std::size_t> pagesOf(Output output, std::size_t pages, const PageChoice& choice) {
    std::vector<std::size_t> held;
    for (std::size_t page = output == Output::Odd ? 0 : 1; page < pages; page += 2)
        held.push_back(page);
    if (output == Output::Even) {
        if (choice.pad && pages % 2 == 1) held.push_back(kBlankPage);
        // Reversing after padding puts the blank first: five pages give 1, 3, blank, then blank,
        // 3, 1.
        if (choice.reverseEven) std::reverse(held.begin(), held.end());
    }
    return held;
}

std::string printableText(std::string_view text) {
    std::string shown(text);
    // Bytes from 0x80 up are caught whether char is signed (below 0x20) or unsigned (above 0x7e).
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e) c = '?';
    return shown;
}

}  // namespace morvane

#include "split/whole_documents.hpp"

namespace morvane {

OutputPages::OutputPages(Output output, std::size_t pages, const PageChoice& choice)
    : even_(output == Output::Even),
      reversed_(even_ && choice.reverseEven),
      pages_(even_ ? pages / 2 : (pages + 1) / 2) {
    size_ = pages_ + (even_ && choice.pad && pages % 2 == 1 ? 1 : 0);
}

std::size_t OutputPages::operator[](std::size_t i) const {
    const std::size_t inOrder = reversed_ ? size_ - 1 - i : i;
    if (inOrder >= pages_) return kBlankPage;
    return 2 * inOrder + (even_ ? 1 : 0);
}

std::vector<std::size_t> pagesOf(Output output, std::size_t pages, const PageChoice& choice) {
    const OutputPages held(output, pages, choice);
    std::vector<std::size_t> list(held.size());
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = held[i];
    return list;
}

std::string printableText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e) c = '?';
    return shown;
}

}  // namespace morvane

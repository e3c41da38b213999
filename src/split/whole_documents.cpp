/*
 * Deals one page sequence alternately to two outputs by index arithmetic, and makes document text
 * printable.
 */
#include "split/whole_documents.hpp"

namespace morvane {

// operator[] passes the sequence's entries on untranslated, so kNoPage must already read as
// kBlankPage.
static_assert(kNoPage == kBlankPage);

OutputPages::OutputPages(Output output, std::size_t pages, const PageChoice& choice)
    : sequence_(choice.selection, pages),
      even_(output == Output::Even),
      reversed_(even_ && choice.reverseEven) {
    const std::uint64_t taken = sequence_.size();
    // Of 5 pages taken, odd holds 3 and even 2; padding makes even's size 3.
    pages_ = static_cast<std::size_t>(even_ ? taken / 2 : (taken + 1) / 2);
    size_ = pages_ + (even_ && choice.pad && taken % 2 == 1 ? 1 : 0);
}

std::size_t OutputPages::operator[](std::size_t i) const {
    // The pad is reversed too, so it comes first: with size 3, i = 0 gives 2, past both pages.
    const std::size_t inOrder = reversed_ ? size_ - 1 - i : i;
    if (inOrder >= pages_) return kBlankPage;
    return sequence_[2 * inOrder + (even_ ? 1 : 0)];
}

std::uint64_t OutputPages::sheetOf(std::size_t i) const {
    const std::size_t inOrder = reversed_ ? size_ - 1 - i : i;
    return sequence_.firstSheet() + inOrder;
}

std::vector<std::size_t> pagesOf(Output output, std::size_t pages, const PageChoice& choice) {
    const OutputPages held(output, pages, choice);
    std::vector<std::size_t> list(held.size());
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = held[i];
    return list;
}

std::string printableText(std::string_view text) {
    std::string shown(text);
    // Bytes from 0x80 up fail either test: negative where char is signed, above 0x7e where not.
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e) c = '?';
    return shown;
}

}  // namespace morvane

/*
 * Checks page dealing, format detection and text cleaning on small in-memory values, with no
 * document files. Page lists are compared whole, so order and the place of the empty page count as
 * much as membership.
 */
#include "split/whole_documents.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "split/document_formats.hpp"

namespace morvane {
namespace {

constexpr std::size_t kBlank = kBlankPage;

struct OrderCase {
    std::size_t pages;
    bool reverseEven;
    bool pad;
    // Page indexes count from zero, so the odd output holds indexes 0, 2, 4.
    std::vector<std::size_t> odd;
    std::vector<std::size_t> even;
};

// The same dealing as form-feed documents get: the empty page after the even pages, or before
// them when they are reversed, and only when the count is odd.
TEST(WholeDocumentPages, AreDealtAsFormFeedPagesAre) {
    // With no pages the count is even, so padding adds nothing.
    const std::vector<OrderCase> cases = {
        {0, false, true, {}, {}},
        {1, false, false, {0}, {}},
        {1, false, true, {0}, {kBlank}},
        {1, true, true, {0}, {kBlank}},
        {2, true, true, {0}, {1}},
        {5, false, false, {0, 2, 4}, {1, 3}},
        {5, true, false, {0, 2, 4}, {3, 1}},
        {5, false, true, {0, 2, 4}, {1, 3, kBlank}},
        {5, true, true, {0, 2, 4}, {kBlank, 3, 1}},
        {6, true, true, {0, 2, 4}, {5, 3, 1}},
    };
    for (const OrderCase& c : cases) {
        const PageChoice choice{c.reverseEven, c.pad};
        // Reversal and padding must leave this list alone: all four five-page rows expect 0, 2, 4.
        EXPECT_EQ(pagesOf(Output::Odd, c.pages, choice), c.odd) << c.pages;
        EXPECT_EQ(pagesOf(Output::Even, c.pages, choice), c.even)
            << c.pages << (c.reverseEven ? " reversed" : "") << (c.pad ? " padded" : "");
    }
}

TEST(DocumentFormats, AreToldByTheFirstBytes) {
    // A signature must be complete and start at byte 0: one missing byte or a leading space makes
    // it FormFeed.
    const std::vector<std::pair<std::string, DocumentFormat>> cases = {
        {"%PDF-1.7\n", DocumentFormat::Pdf},
        {"%PDF-", DocumentFormat::Pdf},
        {"%!PS-Adobe-3.0\n", DocumentFormat::PostScript},
        {"%!PS-Adobe-", DocumentFormat::PostScript},
        {"%!PS\n", DocumentFormat::FormFeed},  // claims none of the page conventions
        {"%!PS-Adob", DocumentFormat::FormFeed},
        {" %PDF-1.7", DocumentFormat::FormFeed},
        {"\x1b"
         "E\x1b&l0O",
         DocumentFormat::FormFeed},  // PCL
        {"", DocumentFormat::FormFeed},
    };
    for (const auto& [bytes, format] : cases)
        EXPECT_EQ(
            formatOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
            format)
            << bytes;
}

TEST(DocumentFormats, AreNamedOnTheCommandLineAsTheTableSays) {
    // The round trip requires distinct names but does not pin their spelling.
    for (DocumentFormat format :
         {DocumentFormat::FormFeed, DocumentFormat::Pdf, DocumentFormat::PostScript})
        EXPECT_EQ(formatNamed(formatName(format)), format);
    EXPECT_EQ(formatNamed("PDF"), std::nullopt);
    EXPECT_EQ(formatNamed("auto"), std::nullopt);
}

TEST(PrintableText, LeavesNothingThatActsOnATerminal) {
    // Replacement goes byte by byte: the two bytes of the accented letter and the newline give the
    // last three question marks.
    EXPECT_EQ(printableText("bad \x1b]0;owned\x07 token \xc3\xa9\n"), "bad ?]0;owned? token ???");
}

}  // namespace
}  // namespace morvane

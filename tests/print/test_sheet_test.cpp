// The test sheet as a printer's filters read it: a valid PDF on the paper asked for, whose words
// pdftotext finds and whose arrow, rendered, points to the top edge from the half of the page its
// pass keeps to; and the text version's lines for a printer that prints its bytes.

#include "print/test_sheet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/needs.hpp"
#include "support/numbered_documents.hpp"
#include "support/temp_files.hpp"

namespace morvane {
namespace {

using testing::shell;

bool toolsPresent() {
    return shell("command -v qpdf && command -v pdftotext && command -v pdftoppm").status == 0;
}

struct Gray {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    bool dark(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] < 128; }
};

// A binary PGM as pdftoppm -gray writes it (no comments).
Gray readPgm(const std::string& path) {
    const std::string bytes = testing::readFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maximum = 0;
    Gray image;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();
    const auto start = static_cast<std::size_t>(in.tellg());
    image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    if (magic != "P5" || image.pixels.size() < static_cast<std::size_t>(image.width * image.height))
        image = {};
    return image;
}

struct PaperCase {
    const char* name;
    Paper paper;
};

const PaperCase kPapers[] = {{"A4", {595.28, 841.89}}, {"Letter", {612, 792}}};

class SheetPdf : public ::testing::TestWithParam<PaperCase> {};

TEST_P(SheetPdf, IsValidWithItsWordsAndAnArrowToTheTopEdgeInItsHalf) {
    MORVANE_NEEDS(toolsPresent(), "qpdf, pdftotext or pdftoppm");
    const Paper paper = GetParam().paper;
    testing::TempDir dir;
    for (const SheetPass pass : {SheetPass::First, SheetPass::Second}) {
        const bool first = pass == SheetPass::First;
        SCOPED_TRACE(first ? "pass 1" : "pass 2");
        const std::string pdf = dir.file(first ? "one.pdf" : "two.pdf");
        testing::writeFile(pdf, testSheetPdf(pass, paper));
        const auto checked = shell("qpdf --check '" + pdf + "' 2>&1");
        EXPECT_EQ(checked.status, 0) << checked.out;
        EXPECT_EQ(shell("qpdf --show-npages '" + pdf + "'").out, "1\n");

        std::string text = shell("pdftotext -q -raw '" + pdf + "' -").out;
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_NE(text.find("top edge"), std::string::npos) << text;
        EXPECT_NE(text.find(first ? "1" : "2"), std::string::npos) << text;
        EXPECT_NE(text.find(first ? "this side was printed first" : "this side was printed second"),
                  std::string::npos)
            << text;
        if (first) {
            EXPECT_NE(text.find("Take this sheet as it came out and put it back in the paper tray "
                                "the way you would for the backs; then press Enter at the "
                                "terminal."),
                      std::string::npos)
                << text;
        }
        EXPECT_EQ(text.find(first ? "second" : "first"), std::string::npos) << text;

        const std::string picture = dir.file(first ? "one" : "two");
        ASSERT_EQ(shell("pdftoppm -gray -r 24 -singlefile '" + pdf + "' '" + picture + "'").status,
                  0);
        const Gray image = readPgm(picture + ".pgm");
        ASSERT_GT(image.width, 0);
        EXPECT_NEAR(double(image.width) / image.height, paper.width / paper.height, 0.02);
        // Its column: the left half for the first pass, the right for the second. The arrow is the
        // topmost mark there; its tip, near the top edge, is narrower than its head below it, which
        // is wider than the shaft further down.
        const int from = first ? 0 : image.width / 2;
        const int to = first ? image.width / 2 : image.width;
        const auto darkIn = [&](int y, int x0, int x1) {
            int count = 0;
            for (int x = x0; x < x1; ++x) count += image.dark(x, y) ? 1 : 0;
            return count;
        };
        int top = 0;
        while (top < image.height && darkIn(top, from, to) == 0) ++top;
        ASSERT_LT(top, image.height);
        EXPECT_LT(top, image.height * 6 / 100);
        int tipLeft = from;
        while (!image.dark(tipLeft, top)) ++tipLeft;
        const int x0 = std::max(from, tipLeft - image.width / 10);
        const int x1 = std::min(to, tipLeft + image.width / 10);
        const int nearTip = darkIn(top + 1, x0, x1);
        const int headBase = darkIn(top + image.height * 5 / 100, x0, x1);
        const int shaft = darkIn(top + image.height * 10 / 100, x0, x1);
        EXPECT_LT(nearTip, headBase);
        EXPECT_GT(headBase, shaft);
        EXPECT_GT(shaft, 0);
        // Nothing of this pass in the other half, nor in the lower half of the page.
        for (int y = 0; y < image.height; ++y) {
            EXPECT_EQ(darkIn(y, first ? image.width / 2 : 0, first ? image.width : image.width / 2),
                      0)
                << "row " << y;
            if (y > image.height / 2) {
                EXPECT_EQ(darkIn(y, 0, image.width), 0) << "row " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OnPaper, SheetPdf, ::testing::ValuesIn(kPapers),
                         [](const auto& paperCase) { return std::string(paperCase.param.name); });

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SheetText, IsOnePageWithItsNumeralArrowAndWordsInItsHalf) {
    for (const SheetPass pass : {SheetPass::First, SheetPass::Second}) {
        const bool first = pass == SheetPass::First;
        SCOPED_TRACE(first ? "pass 1" : "pass 2");
        const std::string text = testSheetText(pass);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\f');
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);
        const std::vector<std::string> lines = linesOf(text.substr(0, text.size() - 1));
        ASSERT_GT(lines.size(), 20U);
        // The arrow's tip is the first line: one '^', with more of them below it.
        const std::size_t tip = lines[0].find('^');
        ASSERT_NE(tip, std::string::npos);
        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '^'), 1);
        EXPECT_EQ(lines[3].find('^'), tip - 3);
        EXPECT_NE(lines[1].find("top edge"), std::string::npos);
        // The numeral is drawn in '#' below the arrow.
        const auto hashes = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("##") != std::string::npos;
        });
        EXPECT_GE(hashes, 7);
        const std::string printed =
            first ? "this side was printed first" : "this side was printed second";
        EXPECT_NE(text.find(printed), std::string::npos);
        if (first) {
            EXPECT_NE(text.find("press Enter"), std::string::npos);
            EXPECT_NE(text.find("paper tray"), std::string::npos);
        }
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 80U) << line;
            EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
            const std::size_t mark = line.find_first_not_of(' ');
            if (mark == std::string::npos) continue;
            if (first)
                EXPECT_LE(line.size(), 40U) << line;
            else
                EXPECT_GE(mark, 40U) << line;
        }
    }
}

// The README's pictures of the sheet are rendered from the PDF the code writes now, on A4:
// a changed sheet cannot go unnoticed with old pictures beside it. With MORVANE_WRITE_PICTURES
// set, the test writes them into docs/ instead.
TEST(SheetPictures, TheReadmesPicturesAreTheSheetAsItIsNow) {
    MORVANE_NEEDS(toolsPresent(), "pdftoppm");
    const std::filesystem::path docs =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs";
    ASSERT_TRUE(std::filesystem::is_directory(docs)) << docs;
    const bool write = std::getenv("MORVANE_WRITE_PICTURES") != nullptr;
    testing::TempDir dir;
    for (const SheetPass pass : {SheetPass::First, SheetPass::Second}) {
        const std::string name = pass == SheetPass::First ? "test-sheet-1" : "test-sheet-2";
        testing::writeFile(dir.file(name + ".pdf"), testSheetPdf(pass, {595.28, 841.89}));
        const std::string rendered = write ? (docs / name).string() : dir.file(name);
        ASSERT_EQ(shell("pdftoppm -png -r 40 -singlefile '" + dir.file(name + ".pdf") + "' '" +
                        rendered + "'")
                      .status,
                  0);
        EXPECT_TRUE(testing::readFile(rendered + ".png") ==
                    testing::readFile((docs / (name + ".png")).string()))
            << "docs/" << name
            << ".png is not the sheet as it is now: run print_tests with MORVANE_WRITE_PICTURES=1";
    }
}

}  // namespace
}  // namespace morvane

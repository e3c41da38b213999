// The one size of Courier a document is set in: its widest line and tallest page inside the
// margins of the paper, never larger than reads well, and fitted however absurd the document.

#include "print/text_page_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/case_names.hpp"

namespace morvane {
namespace {

constexpr Paper kLetter{612, 792};
constexpr Paper kA4{595.276, 841.89};

struct Case {
    std::string title;
    Paper paper;
    TextMeasure measure;
    double fontSize;
    double margin = 36;
};

class TextPageLayoutCase : public ::testing::TestWithParam<Case> {};

TEST_P(TextPageLayoutCase, FitsTheWidestLineAndTheTallestPage) {
    const Case& sheet = GetParam();
    const TextPageLayout layout = layOutText(sheet.paper, sheet.measure);
    EXPECT_NEAR(layout.fontSize, sheet.fontSize, 0.001);
    EXPECT_NEAR(layout.margin, sheet.margin, 0.001);
    EXPECT_DOUBLE_EQ(layout.pitch, 1.2 * layout.fontSize);
    EXPECT_DOUBLE_EQ(layout.left, layout.margin);
    const auto columns = static_cast<double>(sheet.measure.columns);
    const auto lines = static_cast<double>(sheet.measure.lines);
    EXPECT_LE(layout.left + columns * 0.6 * layout.fontSize,
              sheet.paper.width - layout.margin + 1e-9);
    // Courier's glyphs reach 0.805 of the size above their baseline and 0.25 below it.
    EXPECT_LE(layout.firstBaseline + 0.805 * layout.fontSize, sheet.paper.height - layout.margin);
    const double lastBaseline = layout.firstBaseline - (std::max(lines, 1.0) - 1) * layout.pitch;
    EXPECT_GE(lastBaseline - 0.25 * layout.fontSize, layout.margin - 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Papers, TextPageLayoutCase,
    ::testing::Values(
        // 720 points of height for 66 lines of 1.2 sizes.
        Case{"80 by 66 on Letter", kLetter, {80, 66}, 720.0 / 66 / 1.2},
        Case{"80 by 66 on A4", kA4, {80, 66}, (841.89 - 72) / 66 / 1.2},
        // 540 points of width for 132 glyphs of 0.6 sizes.
        Case{"132 by 66 on Letter", kLetter, {132, 66}, 540.0 / 132 / 0.6},
        Case{"132 by 66 on landscape Letter", {792, 612}, {132, 66}, 540.0 / 66 / 1.2},
        Case{"an empty document", kLetter, {0, 0}, 12},
        Case{"a three-line note is not set in huge type", kA4, {30, 3}, 12},
        Case{"one line of 2000 columns, tiny but whole",
             kA4,
             {2000, 1},
             (595.276 - 72) / 2000 / 0.6},
        Case{"a narrow strip: a tenth of its width for margins", {144, 2000}, {10, 20}, 12, 14.4},
        Case{"an index card gets a narrower margin",
             {216, 360},
             {40, 30},
             (216 - 43.2) / 40 / 0.6,
             21.6}),
    testing::ByTitle{});

TEST(TextPageLayout, ALineOfABillionColumnsIsSetAtTheSmallestSize) {
    const TextPageLayout layout = layOutText(kA4, {1'000'000'000, 66});
    EXPECT_DOUBLE_EQ(layout.fontSize, kSmallestSize);
    EXPECT_GT(layout.pitch, 0);
}

}  // namespace
}  // namespace morvane

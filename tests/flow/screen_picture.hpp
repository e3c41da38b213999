#pragma once
// Golden screens for the layout tests: a picture is 25 rows of glyphs, written as the characters
// the user sees (box drawing and all, in UTF-8), and 25 rows of shade marks, one per cell, each
// mark standing for a colour pair in the test's legend. Rows shorter than 80 are padded with
// blanks in the shade marked ' ', the colours the screen was cleared in.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "screen/text_screen.hpp"
#include "support/pc_display.hpp"

namespace morvane::testing {

struct Shade {
    char mark;
    int foreground;
    int background;
};

using PictureRows = std::array<std::string_view, TextScreen::kRows>;

inline std::uint8_t attributeOf(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground & 15) + 16 * (background & 7));
}

// The glyph bytes of count cells of a row, from a column.
inline std::string cellText(const TextScreen& screen, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
        text.push_back(static_cast<char>(screen.cell(row, c).glyph));
    }
    return text;
}

inline std::string rowText(const TextScreen& screen, int row) {
    return cellText(screen, row, 1, TextScreen::kColumns);
}

inline std::string trimmedRow(const TextScreen& screen, int row) {
    std::string text = rowText(screen, row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline ::testing::AssertionResult showsPicture(const TextScreen& screen, const PictureRows& glyphs,
                                               const PictureRows& shades,
                                               std::initializer_list<Shade> legend) {
    std::ostringstream faults;
    int faultCount = 0;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        std::string wanted = cp437Bytes(glyphs[row - 1]);
        std::string marks(shades[row - 1]);
        if (wanted.size() > TextScreen::kColumns || marks.size() > TextScreen::kColumns) {
            return ::testing::AssertionFailure() << "picture row " << row << " is too long";
        }
        wanted.resize(TextScreen::kColumns, ' ');
        marks.resize(TextScreen::kColumns, ' ');
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
            const char mark = marks[column - 1];
            int wantedAttribute = -1;
            for (const Shade& shade : legend) {
                if (shade.mark == mark) {
                    wantedAttribute = attributeOf(shade.foreground, shade.background);
                }
            }
            if (wantedAttribute < 0) {
                return ::testing::AssertionFailure() << "no colours for mark '" << mark << "'";
            }
            const Cell& cell = screen.cell(row, column);
            const auto wantedGlyph = static_cast<std::uint8_t>(wanted[column - 1]);
            if (cell.glyph == wantedGlyph && cell.attribute == wantedAttribute) continue;
            if (++faultCount <= 20) {
                faults << "\n  row " << row << " column " << column << ": glyph " << int{cell.glyph}
                       << " attribute " << int{cell.attribute} << ", expected glyph "
                       << int{wantedGlyph} << " attribute " << wantedAttribute;
            }
        }
    }
    if (faultCount == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faultCount << " cells differ:" << faults.str();
}

}  // namespace morvane::testing

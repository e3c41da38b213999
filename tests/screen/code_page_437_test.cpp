/*
 * Checks the code page 437 conversions in both directions against a reference table kept with the
 * test support, then the sixteen PC colours against a reference palette. Bytes go to characters
 * and are compared as UTF-8; the way back starts from the reference glyph, so an error shared by
 * both conversions cannot hide.
 */
#include "screen/code_page_437.hpp"

#include <gtest/gtest.h>

#include <string>

#include "screen/terminal_colours.hpp"
#include "support/pc_display.hpp"

namespace morvane {
namespace {

using testing::cp437Glyph;
using testing::kPcPalette;

std::string utf8Of(char32_t character) {
    std::string text;
    cp437::appendUtf8(text, character);
    return text;
}

TEST(CodePage437, EveryByteHasTheGlyphOfTheReferenceTable) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(utf8Of(cp437::toUnicode(static_cast<std::uint8_t>(byte))),
                  cp437Glyph(static_cast<std::uint8_t>(byte)));
    }
}

TEST(CodePage437, EveryGlyphOutsideAsciiLeadsBackToItsByte) {
    for (int byte = 1; byte < 256; ++byte) {
        // Skips printable ASCII, 32 to 126; 127 is still checked, as it has a picture of its own.
        if (byte >= 32 && byte < 127) continue;
        SCOPED_TRACE(byte);
        const std::string& glyph = cp437Glyph(static_cast<std::uint8_t>(byte));
        // the character the reference glyph spells, decoded here rather than by the program
        char32_t character = 0;
        const auto lead = static_cast<unsigned char>(glyph[0]);
        // A two-byte lead keeps its low five bits, a three-byte lead four. Ü is C3 9C: 3 shifted
        // left by six, joined with 1C, gives DC.
        character = glyph.size() == 2 ? lead & 0x1Fu : lead & 0x0Fu;
        for (std::size_t k = 1; k < glyph.size(); ++k)
            character = (character << 6) | (static_cast<unsigned char>(glyph[k]) & 0x3Fu);
        EXPECT_EQ(cp437::fromUnicode(character), std::optional<std::uint8_t>(byte));
    }
}

TEST(CodePage437, FileNamesReachTheFileSystemInTheirCharacters) {
    // "Ü½¢.txt" typed on the PC
    EXPECT_EQ(cp437::textToUtf8("\x9a\xab\x9b.txt"), "Ü½¢.txt");
    EXPECT_EQ(cp437::textToUtf8("plain"), "plain");
}

TEST(PcPalette, TheSixteenColoursHaveTheirExactValues) {
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        const Rgb rgb = pcColour(colour);
        const auto& wanted = kPcPalette[static_cast<std::size_t>(colour)];
        EXPECT_EQ(rgb.red, wanted.red);
        EXPECT_EQ(rgb.green, wanted.green);
        EXPECT_EQ(rgb.blue, wanted.blue);
    }
}

}  // namespace
}  // namespace morvane

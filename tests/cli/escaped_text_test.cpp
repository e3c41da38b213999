/*
 * Checks text escaping both ways: table rows must escape to an exact spelling and read back
 * unchanged, and malformed spellings must yield no value.
 */
#include "cli/escaped_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

// What a file of lines cannot hold bare is written so that it comes back byte for byte.
TEST(EscapedText, ComesBackAsItWas) {
    struct Case {
        std::string text;
        const char* quoted;
        // When true, a space at either end is written as \x20; reading back needs no such flag.
        bool blankEnds;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"office", "]", false, "office"},
        {"a]b\\c", "]", false, "a\\]b\\\\c"},
        {std::string("line\nbreak\x7f", 11), "", false, "line\\x0abreak\\x7f"},
        {" both ends\t", "", true, "\\x20both ends\\x09"},
        {" kept ", "", false, " kept "},
        {"", "", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapedText(c.text, c.quoted, c.blankEnds), c.written) << c.text;
        EXPECT_EQ(unescapedText(c.written, c.quoted), c.text) << c.written;
    }
    // Hex digits are read in either case, though the writer's are lower case, as in \x0a.
    EXPECT_EQ(unescapedText("\\x4A\\x4a", ""), "JJ");
}

TEST(EscapedText, ThatIsNotOursIsRefused) {
    // In turn: a bare quoted character, a bare control character, a lone final backslash, an
    // unknown escape, one hex digit missing, a non-hex digit.
    for (const char* written : {"a]b", "tab\there", "end\\", "\\q", "\\x4", "\\xg0"})
        EXPECT_EQ(unescapedText(written, "]"), std::nullopt) << written;
}

}  // namespace
}  // namespace morvane

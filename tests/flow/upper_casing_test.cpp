#include "flow/upper_casing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace morvane {
namespace {

struct UpperCaseCase {
    std::string text;
    std::string upper;
};

// Bytes outside printable ASCII are shown by their value, so test listings stay readable.
void printBytes(const std::string& text, std::ostream* out) {
    if (text.empty()) *out << "nothing";
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 32 && value < 127) {
            *out << byte;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", value);
            *out << hex;
        }
    }
}

void PrintTo(const UpperCaseCase& test, std::ostream* out) {
    *out << "from ";
    printBytes(test.text, out);
    *out << " to ";
    printBytes(test.upper, out);
}

class UpperCasingTest : public ::testing::TestWithParam<UpperCaseCase> {};

TEST_P(UpperCasingTest, OnlyAToZChange) {
    EXPECT_EQ(upperCased(GetParam().text), GetParam().upper);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Bytes, UpperCasingTest,
    ::testing::Values(UpperCaseCase{"", ""}, UpperCaseCase{"odd.prn", "ODD.PRN"},
                      // The neighbours of a and z, and of A and Z.
                      UpperCaseCase{"`az{@AZ[", "`AZ{@AZ["},
                      UpperCaseCase{"c:\\docs\\my file 2.txt", "C:\\DOCS\\MY FILE 2.TXT"},
                      // Code page 437's accented letters: é ä ñ stay as they are.
                      UpperCaseCase{"r\x82sum\x82 \x84 \xA4", "R\x82SUM\x82 \x84 \xA4"},
                      UpperCaseCase{std::string("a\0b\xFF", 4), std::string("A\0B\xFF", 4)}));

TEST(UpperCasingAllBytes, EveryByteOutsideAToZIsKept) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const int expected = byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
        EXPECT_EQ(static_cast<unsigned char>(upperCased(one)[0]), expected) << byte;
    }
}

}  // namespace
}  // namespace morvane

// clang-format on
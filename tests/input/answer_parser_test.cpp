/*
 * Checks how a typed line becomes an answer or a request to type it again, with one table of cases
 * fed to one parameterised test. A row holds the raw line, whether it must be refused, and the
 * answer expected otherwise. Blanks around the text are dropped but those inside quotes stay, a
 * comma counts only outside quotes, and text or a comma after the closing quote refuses the line.
 */
#include "input/answer_parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

struct ParserCase {
    const char* name;
    std::string line;
    bool redo;
    // Compared only when redo is false; the rows that expect a redo leave it empty.
    std::string answer;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

class AnswerParser : public ::testing::TestWithParam<ParserCase> {};

TEST_P(AnswerParser, TakesTheLineApart) {
    const ParserCase& c = GetParam();
    const AnswerVerdict verdict = takeAnswerApart(c.line);
    EXPECT_EQ(verdict.redo, c.redo);
    // The answer of a refused line is left unchecked, so the parser may put anything there.
    if (!c.redo) {
        EXPECT_EQ(verdict.answer, c.answer);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, AnswerParser,
    ::testing::Values(
        ParserCase{"EmptyLine", "", false, ""},
        ParserCase{"BlanksOnly", "     ", false, ""},
        ParserCase{"TabsAndLineFeedsOnly", "\t\n \t", false, ""},
        ParserCase{"PlainWord", "report.doc", false, "report.doc"},
        ParserCase{"BlanksAroundDropped", "   my file.txt   ", false, "my file.txt"},
        ParserCase{"LeadingTabsAndLineFeedsSkipped", "\t\n\tname", false, "name"},
        ParserCase{"TrailingTabKeptInsideUnquoted", "name\t", false, "name\t"},
        ParserCase{"OnlyBlanksDroppedBeforeTab", "name\t  ", false, "name\t"},
        ParserCase{"CommaOutsideQuotes", "A,B", true, ""},
        ParserCase{"CommaAtStart", ",", true, ""},
        ParserCase{"TrailingComma", "abc,", true, ""},
        ParserCase{"BlanksBeforeComma", "abc  ,def", true, ""},
        ParserCase{"CommaInsideQuotes", "\"A,B\"", false, "A,B"},
        ParserCase{"QuotedKeepsBlanks", "  \"  padded  \"  ", false, "  padded  "},
        ParserCase{"QuotedEmpty", "\"\"", false, ""},
        ParserCase{"QuotedThenTabAndLineFeed", "\"x\"\t\n", false, "x"},
        ParserCase{"MissingClosingQuoteTakesRest", "\"open, ended  ", false, "open, ended  "},
        ParserCase{"LoneQuote", "\"", false, ""},
        ParserCase{"TextAfterClosingQuote", "\"abc\"def", true, ""},
        ParserCase{"BlankThenTextAfterClosingQuote", "\"abc\" d", true, ""},
        ParserCase{"CommaAfterClosingQuote", "\"abc\",", true, ""},
        ParserCase{"QuoteInsideUnquotedIsText", "ab\"cd", false, "ab\"cd"},
        ParserCase{"QuotedNone", "\"NONE\"", false, "NONE"},
        ParserCase{"HighBytesUntouched", "\x82t\xE9", false, "\x82t\xE9"},
        ParserCase{"FullLengthLine", std::string(255, 'x'), false, std::string(255, 'x')}),
    [](const ::testing::TestParamInfo<ParserCase>& param) { return std::string(param.param.name); });
// clang-format on

}  // namespace
}  // namespace morvane

#include "apps/common/OptionParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using Apps::Common::OptionParser;

namespace {

struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int result;
    // What the options did, in order: "w" for the switch, "id=VALUE" and "i=VALUE" for the values.
    std::vector<std::string> acted;
};

const Case CASES[] = {
    {"NoArguments", {}, OptionParser::PARSED, {}},
    {"SwitchByPrefix", {"-wide"}, OptionParser::PARSED, {"w"}},
    {"ValueByPrefix", {"--identity", "a"}, OptionParser::PARSED, {"id=a"}},
    // "--id" was added before "--i", so it takes every argument both match.
    {"FirstAddedOptionWins", {"--id", "a", "--i", "b"}, OptionParser::PARSED, {"id=a", "i=b"}},
    {"ValueThatLooksLikeAnOption", {"--id", "--help", "--id", "-w"}, OptionParser::PARSED, {"id=--help", "id=-w"}},
    {"EmptyValue", {"--id", ""}, OptionParser::PARSED, {"id="}},
    // A value option that is last has nothing to take: the parse says so
    // instead of leaving the default in silence.
    {"ValueOptionLastHasNoValue", {"-w", "--id"}, OptionParser::MISSING_VALUE, {"w"}},
    {"ValueOptionLastAfterAValue", {"--id", "a", "--identity"}, OptionParser::MISSING_VALUE, {"id=a"}},
    // Parsing stops at the usage option, or at an argument that matches no
    // option; what follows is not acted on, not even a usage option.
    {"UsageStops", {"-w", "--helpme", "-w"}, OptionParser::SHOW_USAGE, {"w"}},
    {"UnknownArgumentBeforeUsage", {"stray", "--help"}, OptionParser::UNKNOWN_OPTION, {}},
    {"UnknownArgumentStops", {"--id", "a", "stray", "-w"}, OptionParser::UNKNOWN_OPTION, {"id=a"}},
    {"EmptyArgument", {""}, OptionParser::UNKNOWN_OPTION, {}},
    // An option's text that only begins the argument's: "-" is not "-w".
    {"ShorterThanTheOption", {"-"}, OptionParser::UNKNOWN_OPTION, {}},
};

// Names the case in test listings.
void PrintTo(const Case &c, std::ostream *stream) {
    *stream << c.name;
}

class OptionParserParse : public testing::TestWithParam<Case> {};

TEST_P(OptionParserParse, ActsOnTheArgumentsInOrder) {
    const Case &c = GetParam();
    std::vector<std::string> acted;
    OptionParser parser;
    parser.addUsage("--help");
    parser.addSwitch("-w", [&] { acted.push_back("w"); });
    parser.addValue("--id", [&](const std::string &value) { acted.push_back("id=" + value); });
    parser.addValue("--i", [&](const std::string &value) { acted.push_back("i=" + value); });
    EXPECT_EQ(parser.parse(c.arguments), c.result);
    EXPECT_EQ(acted, c.acted);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, OptionParserParse, testing::ValuesIn(CASES),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The argument that stopped the parse is kept for the line that names it,
// as given, and forgotten by a parse that matches every argument.
TEST(OptionParserTest, UnmatchedIsTheArgumentThatStoppedTheParse) {
    OptionParser parser;
    parser.addSwitch("-w", [] {});
    parser.addValue("--width", [](const std::string &) {});
    ASSERT_EQ(parser.parse({"-width", "800", "-w"}), OptionParser::UNKNOWN_OPTION);
    EXPECT_EQ(parser.unmatched(), "800");
    EXPECT_EQ(parser.valueless(), "");
    ASSERT_EQ(parser.parse({"--width", "800", "--widthx"}), OptionParser::MISSING_VALUE);
    EXPECT_EQ(parser.unmatched(), "");
    EXPECT_EQ(parser.valueless(), "--widthx");
    ASSERT_EQ(parser.parse({"-w", "--width", "800"}), OptionParser::PARSED);
    EXPECT_EQ(parser.unmatched(), "");
    EXPECT_EQ(parser.valueless(), "");
}

TEST(OptionParserTest, ToIntReadsTheNumberTheTextBeginsWith) {
    const struct {
        const char *text;
        std::optional<int> number;
    } cases[] = {
        {"800", 800},
        {"800x600", 800},
        {" +300", 300},
        {"-5", -5},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},
        {"wide", std::nullopt},
        {"x800", std::nullopt},
        {"", std::nullopt},
    };
    for(const auto &c : cases)
        EXPECT_EQ(OptionParser::toInt(c.text), c.number) << "\"" << c.text << "\"";
}

}

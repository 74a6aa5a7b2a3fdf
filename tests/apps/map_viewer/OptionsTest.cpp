/*
 * Tests Options::parse against command lines. A table of cases feeds one parameterized test, which
 * checks the result of parse and, only when that result is PARSED, the mission id, platform and
 * window size left behind. Other tests check the defaults of a fresh Options, the path and
 * loading-scope fields, and the exception text for sizes that are not numbers. Each test builds
 * its own Options, so no state carries over between cases.
 */
#include "apps/map_viewer/Options.h"

#include "data/Manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Apps::MapViewer::Options;

namespace {

// One command line and the result parse must give; the four fields after result are compared only
// for PARSED rows, so usage and error rows leave them empty or zero.
struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int result;
    std::string missionId;
    int platform;
    int width;
    int height;
};

// gtest uses this to print a Case in failure output, so a failing row shows its name rather than
// the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

// What a command line leaves; the usage cases stop before the rest matters.
const Case CASES[] = {
    {"NoArguments", {}, Options::PARSED, "pa_urban_jungle", Data::Manager::WINDOWS, 640, 480},
    {"Help", {"--help"}, Options::SHOW_USAGE, "", 0, 0, 0},
    {"HelpPrefix", {"--helpme"}, Options::SHOW_USAGE, "", 0, 0, 0},
    {"ShortHelpPrefix", {"-height"}, Options::SHOW_USAGE, "", 0, 0, 0},
    {"UnknownArgument", {"-w", "map"}, Options::UNKNOWN_OPTION, "", 0, 0, 0},
    {"EmptyArgument", {""}, Options::UNKNOWN_OPTION, "", 0, 0, 0},
    {"LastPlatformWins", {"-m", "-p"}, Options::PARSED, "pa_urban_jungle", Data::Manager::PLAYSTATION, 640, 480},
    {"PlatformPrefix", {"-mac"}, Options::PARSED, "pa_urban_jungle", Data::Manager::MACINTOSH, 640, 480},
    // "-width" is "-w" (Windows); the 800 after it is no option.
    {"WidthWithOneDash", {"-width", "800"}, Options::UNKNOWN_OPTION, "", 0, 0, 0},
    {"ValueLooksLikeAnOption", {"--id", "-w"}, Options::PARSED, "-w", Data::Manager::WINDOWS, 640, 480},
    {"PendingValueAtTheEnd", {"-p", "--id"}, Options::MISSING_VALUE, "", 0, 0, 0},
    {"ValueOptionPrefix", {"--identity", "zuma_beach"}, Options::PARSED, "zuma_beach", Data::Manager::WINDOWS, 640, 480},
    {"Size", {"--width", "800x600", "--height", " +300"}, Options::PARSED, "pa_urban_jungle", Data::Manager::WINDOWS, 800, 300},
    {"SizeBelowOne", {"--width", "0", "--height", "-5"}, Options::PARSED, "pa_urban_jungle", Data::Manager::WINDOWS, 640, 480},
};

class OptionsParse : public testing::TestWithParam<Case> {};

TEST_P(OptionsParse, LeavesTheOptions) {
    const Case &c = GetParam();
    Options options;
    ASSERT_EQ(options.parse(c.arguments), c.result);
    // The fields are left unchecked after any other result, because parsing stops there.
    if(c.result != Options::PARSED)
        return;
    EXPECT_EQ(options.missionId, c.missionId);
    EXPECT_EQ(options.platform, c.platform);
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
}

// Each row's name becomes its test name, such as CommandLines/OptionsParse.LeavesTheOptions/Help,
// so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLines, OptionsParse, testing::ValuesIn(CASES),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Every default holds before parse, as after an empty command line.
TEST(OptionsTest, DefaultsBeforeParse) {
    const Options options;
    EXPECT_EQ(options.missionId, "pa_urban_jungle");
    EXPECT_EQ(options.platform, Data::Manager::WINDOWS);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
}

TEST(OptionsTest, LoadingScopeAndPaths) {
    Options options;
    ASSERT_EQ(options.parse({"--path", "a.mis", "--load-all", "--global", "--help", "--platform-all"}), Options::PARSED);
    EXPECT_EQ(options.missionPath, "a.mis");
    // The value after --global is taken as it stands, so "--help" becomes the path here and does
    // not lead to SHOW_USAGE.
    EXPECT_EQ(options.globalPath, "--help");
    // --load-all gives 2, while an empty command line leaves 0.
    EXPECT_EQ(options.loadLevel, 2);
    EXPECT_TRUE(options.allPlatforms);

    Options defaults;
    ASSERT_EQ(defaults.parse({}), Options::PARSED);
    EXPECT_EQ(defaults.loadLevel, 0);
    EXPECT_FALSE(defaults.allPlatforms);
    EXPECT_EQ(defaults.globalPath, "");
    EXPECT_EQ(defaults.missionPath, "");
}

TEST(OptionsTest, SizeThatIsNoNumberNamesTheOption) {
    // A word, an eleven-digit number and an empty string must each be refused.
    const std::vector<std::string> bad[] = {{"--width", "wide"}, {"--height", "99999999999"}, {"--width", ""}};
    for(const auto &arguments : bad) {
        Options options;
        try {
            options.parse(arguments);
            // Reaching this line means parse accepted the text, which counts as a failure.
            ADD_FAILURE() << arguments[0] << " " << arguments[1] << " parsed";
        } catch(const std::invalid_argument &error) {
            // For example: --width takes a number of pixels, not "wide".
            EXPECT_EQ(std::string(error.what()), arguments[0] + " takes a number of pixels, not \"" + arguments[1] + "\"");
        }
    }
}

}

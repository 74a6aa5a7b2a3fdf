// ZKModelViewer run as a user runs it, on the generated data folder under a
// virtual display of the suite's own: its command lines and exit statuses,
// the key prompts and the key-binding file, and the notice of a mission
// without models. What the frame loop shows and exports is judged frame by
// frame in FrameLoopTest.cpp.
#include "controls/StandardInputSet.h"
#include "tests/support/viewer/LiveViewerFixture.h"
#include "tests/support/viewer/OverlayLine.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/viewer/ViewerOverlays.h"
#include "tests/support/viewer/ViewerTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Controls::StandardInputSet;
using Support::ScreenImage;
using Support::ViewerDriver;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// A glTF document is written in one piece after its buffer: it is whole,
// and its buffer too, once it reads as JSON.
bool isWholeDocument(const std::string &path) {
    std::ifstream file(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    return file && Json::parseFromStream(builder, file, &root, &errors) && root.isObject();
}

// The key name the key-binding file gives an input of "Player 1"; empty
// when the file or the input is missing, "null" when the set is null.
std::string boundKey(const std::string &path, const std::string &input) {
    std::ifstream file(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    if(!Json::parseFromStream(builder, file, &root, &errors))
        return "";
    const Json::Value &set = root["ZarnockControl"]["InputSets"]["Player 1"];
    if(set.isNull())
        return "null";
    return set[input]["key"].asString();
}

class ZKModelViewerTest : public Support::LiveViewerFixture {
protected:
    ZKModelViewerTest() : LiveViewerFixture(ZK_MODEL_VIEWER, Support::MODEL_VIEWER_TITLE) {}

    // A predicate on the window's picture: the index line reads as text;
    // shown keeps what it read last, for the message when it never does.
    static auto showsIndex(const std::string &text, std::string &shown) {
        return [text, &shown](const ScreenImage &picture) {
            shown = Support::ModelViewerOverlay::INDEX.read(picture);
            return shown == text;
        };
    }
};

TEST_F(ZKModelViewerTest, CommandLinesThatEndTheViewerAtOnce) {
    const Environment x11;
    const auto usage = ElementsAreArray(Support::VIEWER_USAGE);
    const auto listing = ElementsAreArray(Support::MAP_ID_LISTING);
    // A line that names the argument comes before the usage text.
    const auto unknown = [](const std::string &argument) {
        return ElementsAre("ZKModelViewer: no option matches \"" + argument + "\"");
    };
    const auto notANumber = [](const std::string &value, const std::string &option) {
        return ElementsAre(
            "ZKModelViewer: stopped by an error: the value \"" + value + "\" of " + option + " is not a number that fits an int");
    };
    const CommandLine cases[] = {
        {"--help", {"--help"}, x11, 0, usage, IsEmpty()},
        {"-h", {"-h"}, x11, 0, usage, IsEmpty()},
        {"--helpme", {"--helpme"}, x11, 0, usage, IsEmpty()},
        // An argument that matches no option is named, prints the usage text
        // too, and gives 1; the map viewer's options, which the text lists, among them.
        {"--load-all", {"--load-all"}, x11, 1, usage, unknown("--load-all")},
        {"--platform-all", {"--platform-all"}, x11, 1, usage, unknown("--platform-all")},
        {"-x", {"-x"}, x11, 1, usage, unknown("-x")},
        {"stray", {"stray"}, x11, 1, usage, unknown("stray")},
        // "-width" begins with "-w" (the Windows platform); "800" then matches nothing.
        {"-width 800", {"-width", "800"}, x11, 1, usage, unknown("800")},
        {"--width 800 -z", {"--width", "800", "-z"}, x11, 1, usage, unknown("-z")},
        {"--widht 800", {"--widht", "800"}, x11, 1, usage, unknown("--widht")},
        // A value option takes the next argument whatever it looks like.
        {"unknown id", {"--id", "nowhere"}, x11, -1, listing, IsEmpty()},
        {"id that is an option", {"--id", "-h"}, x11, -1, listing, IsEmpty()},
        {"id in capitals", {"-m", "--id", "GLOBAL"}, x11, -1, listing, IsEmpty()},
        // The container's own line about the file it read, and the count; no window was started.
        {"global as the mission", {"--id", Support::SampleData::GLOBAL}, x11, -3,
            ElementsAre(HasSubstr("GlblData"), "The number IFF 1 is not enough."), IsEmpty()},
        {"width that is no number", {"--width", "wide"}, x11, 1, IsEmpty(), notANumber("wide", "--width")},
        {"height past an int", {"--height", "99999999999"}, x11, 1, IsEmpty(), notANumber("99999999999", "--height")},
        {"start that is no number", {"--start", "first"}, x11, 1, IsEmpty(), notANumber("first", "--start")},
        {"start below an int", {"--start", "-3000000000"}, x11, 1, IsEmpty(), notANumber("-3000000000", "--start")},
        // The dummy video driver has no GL: the window cannot be made.
        {"window that cannot be made", {}, {{"SDL_VIDEODRIVER", "dummy"}}, -40,
            testing::AllOf(testing::Contains("Graphics::Environment::initSystem() loaded!"),
                Support::LastLine(StartsWith("SDL_CreateWindow ERROR: "))),
            IsEmpty()},
    };
    for(const CommandLine &commandLine : cases)
        expectEndsAtOnce(commandLine);
}

// Each frame is held to 17 ms, some 58 frames a second, and the notice of a
// mission without models pauses 40 ms a pass, 25 a second. A loaded machine
// draws fewer, never more.
TEST_F(ZKModelViewerTest, DrawsNoMoreThanSixtyFramesASecondAndTheNoticeTwentyFive) {
    const double rate = framesPerSecond({"--width", "320", "--height", "240"});
    EXPECT_GT(rate, 0.0) << "no frames counted";
    EXPECT_LE(rate, 75.0);
    const double noticeRate = framesPerSecond({"--id", Support::SampleData::PLAIN_MISSION, "--width", "320", "--height", "240"});
    EXPECT_GT(noticeRate, 0.0) << "no frames counted";
    EXPECT_LE(noticeRate, 30.0);
    RecordProperty("frames_per_second", std::to_string(rate));
    RecordProperty("notice_frames_per_second", std::to_string(noticeRate));
}

// A mission without models shows its notice, and nothing below it, until
// the window is closed; a missing key-binding file is written then without
// asking for keys.
TEST_F(ZKModelViewerTest, MissionWithoutModelsShowsTheNotice) {
    ASSERT_TRUE(std::filesystem::remove(work.file(BINDING_FILE)));
    auto viewer = show({"--id", Support::SampleData::PLAIN_MISSION, "--width", "320", "--height", "240"});
    EXPECT_FALSE(viewer
                     ->waitForPicture([](const ScreenImage &picture) {
                         return picture.countLit(0, 0, picture.width, 16) > 10 &&
                             picture.countLit(0, 32, picture.width, picture.height) == 0;
                     })
                     .empty())
        << "no notice, or more than the notice";
    EXPECT_FALSE(work.exists(BINDING_FILE));
    closeAndExpectCleanEnd(*viewer);

    EXPECT_EQ(boundKey(work.file(BINDING_FILE), "ACTION"), "null");
}

// Without a key-binding file the viewer asks for every key in turn; the key
// given for ACTION then exports the model on screen.
TEST_F(ZKModelViewerTest, KeysAskedForAreSavedAndUsed) {
    ASSERT_TRUE(std::filesystem::remove(work.file(BINDING_FILE)));
    auto viewer = show({"--model-path", EXPORT_FOLDER, "--width", "320", "--height", "240"});
    // One key per input, in input order: "a" for the first, "k" for ACTION.
    const auto typedFor = [](unsigned input) { return std::string(1, static_cast<char>('a' + input)); };
    for(unsigned input = 0; input < StandardInputSet::INPUT_COUNT; input++)
        ASSERT_TRUE(viewer->keyTap(typedFor(input)));
    // The frame loop starts once the file is written.
    std::string shown;
    ASSERT_FALSE(viewer->waitForPicture(showsIndex("index = 0", shown)).empty()) << "no frame loop: " << shown;
    EXPECT_TRUE(work.exists(BINDING_FILE));
    // The step after the export comes in the frame of the release, once the export is whole.
    ASSERT_TRUE(viewer->keyTap(typedFor(StandardInputSet::ACTION)));
    EXPECT_FALSE(viewer->waitForPicture(showsIndex("index = 1", shown)).empty()) << "no step after the export: " << shown;
    EXPECT_TRUE(isWholeDocument(work.file(std::string(EXPORT_FOLDER) + "/cobj_0.gltf")));
    closeAndExpectCleanEnd(*viewer);

    EXPECT_EQ(boundKey(work.file(BINDING_FILE), "TOGGLE_COMMAND_LINE"), "A");
    EXPECT_EQ(boundKey(work.file(BINDING_FILE), "ACTION"), "K");
    EXPECT_EQ(boundKey(work.file(BINDING_FILE), "MAP"), "O");
}

TEST_F(ZKModelViewerTest, ClosingDuringTheKeyPromptsEnds) {
    ASSERT_TRUE(std::filesystem::remove(work.file(BINDING_FILE)));
    auto viewer = show({"--model-path", EXPORT_FOLDER, "--width", "320", "--height", "240"});
    // The close request reaches the window after the key, as it was sent.
    ASSERT_TRUE(viewer->keyTap("a"));
    closeAndExpectCleanEnd(*viewer);
    // The file keeps the one key given; the frame loop never ran, so nothing was exported.
    EXPECT_EQ(boundKey(work.file(BINDING_FILE), "TOGGLE_COMMAND_LINE"), "A");
    EXPECT_EQ(boundKey(work.file(BINDING_FILE), "UP"), "");
    EXPECT_TRUE(std::filesystem::is_empty(work.file(EXPORT_FOLDER)));
}

}

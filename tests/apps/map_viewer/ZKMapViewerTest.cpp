// ZKMapViewer run as a user runs it: in a fresh working folder holding a
// generated data folder, on a virtual display, with real key presses and
// releases, buttons and motion, and ended by closing its window. What the
// frame loop makes of its input is judged frame by frame in FrameLoopTest.cpp;
// here only what needs the real program on a real X server.
#include "apps/map_viewer/FrameLoop.h"
#include "controls/StandardInputSet.h"
#include "tests/support/viewer/KeyBindings.h"
#include "tests/support/viewer/SwapReport.h"
#include "tests/support/viewer/LiveViewerFixture.h"
#include "tests/support/mission/MissionDamage.h"
#include "tests/support/viewer/OverlayLine.h"
#include "tests/support/files/PngReadBack.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/process/TestDeadline.h"
#include "tests/support/viewer/ViewerDriver.h"
#include "tests/support/viewer/ViewerOverlays.h"
#include "tests/support/viewer/ViewerTexts.h"
#include "utilities/ImageFormat/PortableNetworkGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using Controls::StandardInputSet;
using Support::KeyBindings;
using Support::MapViewerOverlay;
using Support::OverlayLine;
using Support::ScreenImage;
using Support::ViewerDriver;
using testing::Contains;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr unsigned WIDTH = 640;
constexpr unsigned HEIGHT = 480;

// The screenshot's file, in PNG, the first format that takes it.
std::string screenshotFile() {
    return Utilities::ImageFormat::PortableNetworkGraphics().appendExtension(Apps::MapViewer::FrameLoop::SCREENSHOT_NAME);
}

// The first overlay line is 44 characters of 16 pixels: wider than the default window.
const std::vector<std::string> WIDE = {"--width", "800"};

// The X name of the key the binding file binds to an input of the keyboard set.
std::string keyFor(unsigned input) {
    return KeyBindings::KEYS[input].xName;
}

std::string promptFor(const KeyBindings::Key &key) {
    return std::string("Enter a key for Input, \"") + key.input + "\"";
}

// Two pictures of one size whose channels differ by a few levels at most,
// for blending and edges.
bool samePicture(const ScreenImage &a, const ScreenImage &b) {
    constexpr int TOLERANCE = 4;
    if(a.empty() || a.width != b.width || a.height != b.height)
        return false;
    return std::equal(
        a.rgb.begin(), a.rgb.end(), b.rgb.begin(), [](uint8_t x, uint8_t y) { return std::abs(x - y) <= TOLERANCE; });
}

size_t countStarting(const std::vector<std::string> &lines, const std::string &start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(start, 0) == 0; });
}

// The numbers of a line such as "Rotation = (0.000000, 0.785398)" that
// starts with name: none when it does not read so to its end.
std::vector<double> numbersOf(const std::string &line, const std::string &name) {
    const std::string start = name + " = (";
    if(line.rfind(start, 0) != 0 || line.back() != ')')
        return {};
    std::vector<double> numbers;
    for(size_t at = start.size(); at < line.size();) {
        char *end = nullptr;
        numbers.push_back(std::strtod(line.c_str() + at, &end));
        const size_t next = static_cast<size_t>(end - line.c_str());
        if(next == at || (line.compare(next, 2, ", ") != 0 && next != line.size() - 1))
            return {};
        at = next + (next == line.size() - 1 ? 1 : 2);
    }
    return numbers;
}

class ZKMapViewerTest : public Support::LiveViewerFixture {
protected:
    ZKMapViewerTest() : LiveViewerFixture(ZK_MAP_VIEWER, Support::MAP_VIEWER_TITLE) {}

    // Predicates on the window's picture: the line reads as text, or as its
    // numbers with the one at index above least; shown keeps what it read
    // last, for the message when it never does.
    static auto reads(const OverlayLine &line, const std::string &text, std::string &shown) {
        return [&line, text, &shown](const ScreenImage &picture) {
            shown = line.read(picture);
            return shown == text;
        };
    }
    static auto readsAbove(const OverlayLine &line, const std::string &name, size_t index, double least, std::string &shown) {
        return [&line, name, index, least, &shown](const ScreenImage &picture) {
            shown = line.read(picture);
            const std::vector<double> numbers = numbersOf(shown, name);
            return index < numbers.size() && numbers[index] > least;
        };
    }

    // Asks for a screenshot, and waits until the window shows the picture
    // the screenshot holds, which it then returns; empty when none comes.
    // CAMERA acts when it goes down, and only when the release comes in a
    // later frame, so the key is held until then; the display has no key
    // autorepeat, so holding it is one press and one screenshot.
    [[nodiscard]] ScreenImage screenshotOfTheWindow(ViewerDriver &viewer) const {
        std::filesystem::remove(work.file(screenshotFile()));
        ViewerDriver::Hold camera = viewer.holdKey(keyFor(StandardInputSet::CAMERA));
        ScreenImage screenshot;
        const bool shown = !viewer
                                .waitForPicture([&](const ScreenImage &picture) {
                                    screenshot = Support::readPngPicture(work.file(screenshotFile()));
                                    return samePicture(picture, screenshot);
                                })
                                .empty();
        const bool released = camera.release();
        return camera.pressed() && released && shown ? screenshot : ScreenImage();
    }
};

TEST_F(ZKMapViewerTest, FirstRunAsksForEveryKeyAndWritesTheBindingFile) {
    ASSERT_TRUE(std::filesystem::remove(work.file(BINDING_FILE)));
    auto viewer = show();
    std::string shown;
    for(size_t index = 0; index < KeyBindings::KEY_COUNT; index++) {
        const KeyBindings::Key &key = KeyBindings::KEYS[index];
        ASSERT_FALSE(viewer->waitForPicture(reads(MapViewerOverlay::PROMPT, promptFor(key), shown)).empty())
            << key.input << " is not asked for: " << shown;
        // Pressing alone binds nothing; the release does. A key taken already is refused.
        ViewerDriver::Hold hold = viewer->holdKey(key.xName);
        ASSERT_TRUE(hold.pressed());
        ASSERT_TRUE(hold.release());
        ASSERT_TRUE(viewer->keyTap(keyFor(0)));
    }

    // The keys now drive the frame loop, which starts once the file is written.
    EXPECT_FALSE(screenshotOfTheWindow(*viewer).empty()) << "no screenshot";
    EXPECT_EQ(work.readText(BINDING_FILE), KeyBindings::fileText());
    closeAndExpectCleanEnd(*viewer);
}

// A question waits for input without drawing, so it has to be drawn of
// itself when it first shows, and again when the window has lost its
// picture: a window put over it and taken away leaves the cover's colour
// behind until the viewer draws. Drawn only then, the question swaps a few
// frames however long the test takes, where drawing it at the frame pace
// would swap some 60 a second.
TEST_F(ZKMapViewerTest, QuestionShowsWithoutInputAndAgainAfterTheWindowWasCovered) {
    ASSERT_TRUE(std::filesystem::remove(work.file(BINDING_FILE)));
    const std::string report = work.file("swaps.txt");
    auto viewer = launchCountingSwaps({}, report);
    ASSERT_TRUE(windowShown(*viewer)) << viewer->poll().describe() << "\n" << Support::joined(viewer->errorLines());
    const std::string question = promptFor(KeyBindings::KEYS[0]);
    std::string shown;
    ASSERT_FALSE(viewer->waitForPicture(reads(MapViewerOverlay::PROMPT, question, shown)).empty())
        << "not asked without input: " << shown;
    {
        ViewerDriver::Cover cover = viewer->coverWindow(255, 0, 255);
        ASSERT_TRUE(cover.isUp());
        const auto covered = [](const ScreenImage &picture) {
            const ScreenImage::Pixel corner = picture.at(0, 0), middle = picture.at(picture.width / 2, picture.height / 2);
            return corner.red == 255 && corner.green == 0 && corner.blue == 255 && middle.red == 255 && middle.green == 0 &&
                middle.blue == 255;
        };
        ASSERT_FALSE(viewer->waitForPicture(covered).empty()) << "the cover is not seen";
        ASSERT_TRUE(cover.remove());
    }
    EXPECT_FALSE(viewer->waitForPicture(reads(MapViewerOverlay::PROMPT, question, shown)).empty())
        << "not drawn again once uncovered: " << shown;
    closeAndExpectCleanEnd(*viewer);
    const Support::SwapReport swaps = Support::readSwapReport(report).value_or(Support::SwapReport());
    EXPECT_GE(swaps.frames, 2u);
    EXPECT_LE(swaps.frames, 8u) << "over " << swaps.seconds << " seconds";
    RecordProperty("frames_swapped", std::to_string(swaps.frames));
}

TEST_F(ZKMapViewerTest, ClosingTheWindowDuringThePromptsSavesTheKeysSoFarAndEnds) {
    ASSERT_TRUE(std::filesystem::remove(work.file(BINDING_FILE)));
    auto viewer = show();
    for(size_t index = 0; index < 3; index++)
        ASSERT_TRUE(viewer->keyTap(KeyBindings::KEYS[index].xName));
    closeAndExpectCleanEnd(*viewer);
    EXPECT_EQ(work.readText(BINDING_FILE), KeyBindings::fileText(3));
    EXPECT_FALSE(work.exists(screenshotFile()));
}

TEST_F(ZKMapViewerTest, CompleteBindingFileIsReadAndKeptAsItWas) {
    // Written by hand, in an order and spacing of its own, so a rewrite would show.
    std::string compact =
        "{\"ZarnockControl\":{\"subsystem\":{\"name\":\"Simple Direct Media Layer 2\"},\"InputSets\":{\"Player 1\":{";
    for(const KeyBindings::Key &key : KeyBindings::KEYS)
        compact += std::string(&key == KeyBindings::KEYS ? "" : ",") + "\"" + key.input + "\":{\"key\":\"" + key.sdlName + "\"}";
    compact += "}}}}";
    ASSERT_TRUE(work.writeText(BINDING_FILE, compact));

    auto viewer = show();
    EXPECT_FALSE(screenshotOfTheWindow(*viewer).empty()) << "no screenshot";
    closeAndExpectCleanEnd(*viewer);
    EXPECT_EQ(work.readText(BINDING_FILE), compact);

    // The mission and the global file load on the Windows platform, global first.
    const std::vector<std::string> lines = viewer->outputLines();
    std::vector<std::string> loaded;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(loaded),
        [](const std::string &line) { return line.find("mission file") != std::string::npos; });
    EXPECT_EQ(loaded,
        (std::vector<std::string>{"\"Data/Platform/Windows/missions/GlblData\" is a valid little endian mission file",
            "\"Data/Platform/Windows/missions/ConFt\" is a valid little endian mission file"}));
    // The mission's fonts cover every character of the overlay.
    EXPECT_EQ(countStarting(lines, "invalid = "), 0u);
    EXPECT_EQ(countStarting(lines, "Pointer "), 0u);
    EXPECT_EQ(viewer->errorLines(), std::vector<std::string>());
}

// Nothing moves or blinks before a key is pressed, so every frame is the
// same picture: the screenshot is what the window shows, neither flipped
// nor mirrored, and the section line reads at the top left of it.
TEST_F(ZKMapViewerTest, ScreenshotIsTheWindowTheRightWayUp) {
    auto viewer = show();
    const ScreenImage screenshot = screenshotOfTheWindow(*viewer);
    ASSERT_FALSE(screenshot.empty()) << "no screenshot the window shows";
    EXPECT_EQ(screenshot.width, WIDTH);
    EXPECT_EQ(screenshot.height, HEIGHT);
    EXPECT_FALSE(ScreenImage::isDark(screenshot.at(WIDTH / 2, HEIGHT / 2))) << "no terrain in the middle";
    EXPECT_EQ(MapViewerOverlay::SECTION.read(screenshot), "TilRes = -1");
    closeAndExpectCleanEnd(*viewer);
}

// Each frame is held to 17 ms: some 58 frames a second, however little there
// is to draw. A loaded machine draws fewer, never more.
TEST_F(ZKMapViewerTest, DrawsNoMoreThanSixtyFramesASecond) {
    const double rate = framesPerSecond({"--id", Support::SampleData::PLAIN_MISSION});
    EXPECT_GT(rate, 0.0) << "no frames counted";
    EXPECT_LE(rate, 75.0);
    RecordProperty("frames_per_second", std::to_string(rate));
}

TEST_F(ZKMapViewerTest, CommandLinesThatEndTheViewerAtOnce) {
    const Environment x11;
    // A line that names the argument comes before the usage text.
    const auto unknown = [](const std::string &argument) {
        return ElementsAreArray({"ZKMapViewer: no option matches \"" + argument + "\""});
    };
    const CommandLine cases[] = {
        // Help by the prefix test keeps 0; an argument that matches no option gives 1.
        {"help", {"--help"}, x11, 0, ElementsAreArray(Support::VIEWER_USAGE), IsEmpty()},
        {"short help", {"-h"}, x11, 0, ElementsAreArray(Support::VIEWER_USAGE), IsEmpty()},
        {"help prefix", {"--helpme"}, x11, 0, ElementsAreArray(Support::VIEWER_USAGE), IsEmpty()},
        {"stray argument", {"stray"}, x11, 1, ElementsAreArray(Support::VIEWER_USAGE), unknown("stray")},
        {"unknown argument after a platform prefix", {"-width", "800"}, x11, 1, ElementsAreArray(Support::VIEWER_USAGE),
            unknown("800")},
        {"mistyped option", {"--widht", "800"}, x11, 1, ElementsAreArray(Support::VIEWER_USAGE), unknown("--widht")},
        {"unknown argument before help", {"-x", "--help"}, x11, 1, ElementsAreArray(Support::VIEWER_USAGE), unknown("-x")},
        {"unknown id", {"--id", "nowhere"}, x11, -1, Support::EndsWithLines(Support::MAP_ID_LISTING), IsEmpty()},
        {"id that is taken as a value", {"--id", "-w"}, x11, -1, Support::EndsWithLines(Support::MAP_ID_LISTING), IsEmpty()},
        {"one file on one platform", {"--id", Support::SampleData::GLOBAL}, x11, -3,
            Support::EndsWithLines(std::vector<std::string>{"The number IFF 1 is not enough."}), IsEmpty()},
        {"size that is no number", {"--height", "tall"}, x11, 1, IsEmpty(),
            ElementsAreArray({"ZKMapViewer: stopped by an error: --height takes a number of pixels, not \"tall\""})},
        // No GL without X: the window cannot be made, which ends the viewer
        // before it reads any mission file.
        {"window that cannot be made", {}, {{"SDL_VIDEODRIVER", "dummy"}}, -40,
            testing::AllOf(Support::LastLine(testing::StartsWith("SDL_CreateWindow ERROR: ")),
                testing::Not(Contains(HasSubstr("mission file")))),
            IsEmpty()},
    };
    for(const CommandLine &commandLine : cases)
        expectEndsAtOnce(commandLine);
}

// One key, a held key and a drag with a button, as the X server delivers
// them, reach the frame loop. The overlay's lines read over the terrain:
// the generated data draws nothing in their colours.
TEST_F(ZKMapViewerTest, RealKeysButtonsAndMotionReachTheLoop) {
    auto viewer = show(WIDE);
    std::string shown;
    // A step of the highlight happens when the key goes down, and only when
    // the release comes in a later frame: the key is held until the line shows it.
    ViewerDriver::Hold step = viewer->holdKey(keyFor(StandardInputSet::ROTATE_RIGHT));
    ASSERT_TRUE(step.pressed());
    EXPECT_FALSE(viewer->waitForPicture(reads(MapViewerOverlay::SECTION, "TilRes = 0", shown)).empty()) << "no step: " << shown;
    ASSERT_TRUE(step.release());

    // Forwards is along z, as far as the key is held.
    const std::string start = "Position = (16.000000, 0.000000, 16.000000)";
    ASSERT_FALSE(viewer->waitForPicture(reads(MapViewerOverlay::POSITION, start, shown)).empty()) << shown;
    ViewerDriver::Hold forward = viewer->holdKey(keyFor(StandardInputSet::UP));
    ASSERT_TRUE(forward.pressed());
    EXPECT_FALSE(viewer->waitForPicture(readsAbove(MapViewerOverlay::POSITION, "Position", 2, 16.0, shown)).empty())
        << "no flight forwards: " << shown;
    ASSERT_TRUE(forward.release());

    // The button's own event turns the camera by the last motion seen, a
    // pixel to the left; only the motion of the drag, to the right, can
    // turn it to the right.
    ASSERT_TRUE(viewer->moveMouse(101, 200));
    ASSERT_TRUE(viewer->moveMouse(100, 200));
    ViewerDriver::Hold drag = viewer->holdButton(2);
    ASSERT_TRUE(drag.pressed());
    ASSERT_TRUE(viewer->moveMouse(160, 200));
    EXPECT_FALSE(viewer->waitForPicture(readsAbove(MapViewerOverlay::ROTATION, "Rotation", 0, 0.0, shown)).empty())
        << "no turn to the right: " << shown;
    ASSERT_TRUE(drag.release());
    closeAndExpectCleanEnd(*viewer);
}

// One damaged copy of the default mission: cut to a fraction of its length,
// or one bit flipped at a place drawn from a seed.
struct Damage {
    enum Kind {
        TRUNCATE,
        FLIP_BIT
    } kind;
    unsigned parameter;
};

std::string describe(const Damage &damage) {
    return (damage.kind == Damage::TRUNCATE ? "Truncated" : "BitFlip") + std::to_string(damage.parameter);
}

void PrintTo(const Damage &damage, std::ostream *stream) {
    *stream << describe(damage);
}

constexpr unsigned TRUNCATIONS = 16;
constexpr unsigned FLIPS = 16;

Support::MissionDamage::Copy damaged(const Support::MissionDamage &mission, const Damage &damage) {
    const size_t size = mission.getFile().size();
    if(damage.kind == Damage::TRUNCATE)
        return mission.cut(describe(damage), size * damage.parameter / (TRUNCATIONS + 1));
    // The first flips hit the container's header and first chunks, where
    // sizes and tags lie; the rest fall anywhere.
    uint32_t state = damage.parameter * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 0x5bd1e995u;
    state ^= state >> 15;
    const size_t span = damage.parameter < FLIPS / 2 ? std::min<size_t>(size, 256) : size;
    return mission.flip(describe(damage), state % span, (state >> 24) % 8);
}

std::vector<Damage> allDamage() {
    std::vector<Damage> list;
    for(unsigned part = 1; part <= TRUNCATIONS; part++)
        list.push_back({Damage::TRUNCATE, part});
    for(unsigned seed = 0; seed < FLIPS; seed++)
        list.push_back({Damage::FLIP_BIT, seed});
    return list;
}

class ZKMapViewerDamagedMission : public ZKMapViewerTest, public testing::WithParamInterface<Damage> {};

// Each run starts, draws frames (a screenshot is saved) and ends cleanly
// when its window is closed, or stops by itself with a message; none
// crashes or hangs.
TEST_P(ZKMapViewerDamagedMission, DrawsAndEndsOrStopsWithAMessage) {
    const Support::MissionDamage mission(work.read(DEFAULT_MISSION_FILE));
    ASSERT_TRUE(work.write(DEFAULT_MISSION_FILE, damaged(mission, GetParam()).file));
    auto viewer = launch({});
    const bool shown = windowShown(*viewer);
    const bool drew = shown && !screenshotOfTheWindow(*viewer).empty();
    if(viewer->poll().ending == ViewerDriver::Ending::RUNNING) {
        RecordProperty("outcome", "drew and ended");
        EXPECT_TRUE(drew) << "no screenshot the window shows, or no window";
        closeAndExpectCleanEnd(*viewer);
    } else {
        const ViewerDriver::Exit exit = viewer->wait();
        RecordProperty("outcome", "stopped: " + Support::joined(viewer->errorLines()));
        EXPECT_EQ(exit.ending, ViewerDriver::Ending::EXITED) << exit.describe();
        EXPECT_THAT(viewer->errorLines(), Contains(HasSubstr("ZKMapViewer: stopped by an error")));
    }
    for(const char *report : {"Sanitizer", "runtime error"})
        EXPECT_THAT(viewer->errorLines(), testing::Not(Contains(HasSubstr(report))));
}

INSTANTIATE_TEST_SUITE_P(Copies, ZKMapViewerDamagedMission, testing::ValuesIn(allDamage()),
    [](const testing::TestParamInfo<Damage> &info) { return describe(info.param); });

}
